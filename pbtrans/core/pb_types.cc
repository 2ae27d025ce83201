/*
 * Implements number conversion, slot allocation and text building for the translator. Text results
 * are malloc'd and belong to the caller; vnsprintf does the formatting for nsprintf, toString and
 * reportf. reportf keeps its column and bold state between calls, so one output line may be built
 * from several of them.
 */
#include "pbtrans/core/pb_types.hh"

#include <cinttypes>
#include <cstdio>

#include "util/run_control.hh"

namespace pbt {

void out_of_memory() {
  fprintf(stderr, "ERROR! Out of memory in the pseudo-Boolean translator.\n");
  end_run(1);
}

int toint(Int x) {
  if (x > INT32_MAX || x < INT32_MIN) {
    Exception_IntOverflow e;
    e.where = strdup("toint");
    throw e;
  }
  return (int)x;
}

char* toString(Int x) {
  if (x == Int_MIN) return nsprintf("-oo");
  if (x == Int_MAX) return nsprintf("+oo");
  return nsprintf("%" PRId64, x);
}

char** StackAlloc::allocHelper(int n) {
  if (n > own_block_limit) {
    // The big record's block sits behind this node, which keeps filling its own block.
    char** own = (char**)xmalloc(sizeof(char*) * (size_t)n);
    // The node's count is a filler, since freeAll does not read it.
    previous = new StackAlloc(own, previous, -1);
    return own;
  }
  // The old block's tail is given up: with used at 9990, a request for 20 slots starts a new block
  // and sets used to 20.
  previous = new StackAlloc(block, previous, used);
  block = (char**)xmalloc(sizeof(char*) * block_slots);
  used = n;
  return block;
}

void StackAlloc::freeAll() {
  StackAlloc* p = previous;
  while (p != nullptr) {
    StackAlloc* next = p->previous;
    xfree(p->block);
    // Both pointers are cleared before the delete, because ~StackAlloc would otherwise free this
    // block again and walk the rest of the chain.
    p->block = nullptr;
    p->previous = nullptr;
    delete p;
    p = next;
  }
  previous = nullptr;
}

void StackAlloc::clear() {
  freeAll();
  xfree(block);
  block = (char**)xmalloc(sizeof(char*) * block_slots);
  used = 0;
}

char* vnsprintf(const char* format, va_list args) {
  va_list copy;
  // Measuring consumes a va_list, so it runs on a copy and args stays usable for the second pass.
  va_copy(copy, args);
  int len = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (len < 0) len = 0;
  char* text = (char*)xmalloc((size_t)len + 1);
  vsnprintf(text, (size_t)len + 1, format, args);
  return text;
}

char* nsprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vnsprintf(format, args);
  va_end(args);
  return text;
}

void splitString(const char* text, const char* seps, vec<char*>& out) {
  // Runs of separators yield no empty tokens: "a,,b" split at commas gives "a" and "b".
  while (*text != 0) {
    while (*text != 0 && strchr(seps, *text) != nullptr) text++;
    if (*text == 0) break;
    const char* start = text;
    while (*text != 0 && strchr(seps, *text) == nullptr) text++;
    size_t len = (size_t)(text - start);
    char* token = (char*)xmalloc(len + 1);
    memcpy(token, start, len);
    token[len] = 0;
    out.push(token);
  }
}

namespace {
bool col0 = true;
bool bold = false;
}  // namespace

void reportf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vnsprintf(format, args);
  va_end(args);
  for (char* p = text; *p != 0; p++) {
    // The prefix waits for a line's first character, so text ending in a newline leaves no stray
    // "c " behind.
    if (col0) fputs("c ", stderr);
    if (*p == '\b') {
      bold = !bold;
      fprintf(stderr, "\033[%dm", bold ? 1 : 0);
      col0 = false;
    } else {
      fputc(*p, stderr);
      col0 = (*p == '\n' || *p == '\r');
    }
  }
  fflush(stderr);
  xfree(text);
}

}  // namespace pbt
