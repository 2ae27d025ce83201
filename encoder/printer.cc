/*
 * Turns literals into blank-separated decimal text and gathers many short fields into large
 * writes. The print methods write straight to the stream they are given. TextBuffer instead holds
 * text until an append finds too little room and drains it, so the last text reaches the stream
 * only through a final flush().
 */
#include "encoder/printer.hh"

#include <charconv>
#include <cstring>

std::string Printer::print_literal(LINT literal) const { return std::to_string(literal); }

void Printer::print_solution(const std::vector<LINT>& model, std::ostream& out, bool named) const {
  for (size_t v = 1; v < model.size(); ++v) {
    const LINT literal = signed_lit(v, model[v] < 0);
    if (v > 1) out << ' ';
    if (named) out << print_literal(literal);
    else out << literal;
  }
}

void Printer::print(const LitVector& literals, std::ostream& out, bool named) const {
  for (size_t i = 0; i < literals.size(); ++i) {
    if (i > 0) out << ' ';
    if (named) out << print_literal(literals[i]);
    else out << literals[i];
  }
}

// Every literal brings its own trailing blank, so an empty clause prints as a bare 0.
std::ostream& Printer::print(const BasicClause* clause, std::ostream& out, bool named) const {
  for (LINT literal : clause->cl_lits()) {
    if (named) out << print_literal(literal);
    else out << literal;
    out << ' ';
  }
  return out << '0';
}

// The buffer is sized by the member, already raised to the minimum: asking for 10 gives 32 bytes.
TextBuffer::TextBuffer(std::ostream& out, size_t capacity)
    : out(out), capacity(capacity < 32 ? 32 : capacity), data(new char[this->capacity]) {}

void TextBuffer::drain() {
  if (used > 0) out.write(data.get(), static_cast<std::streamsize>(used));
  used = 0;
}

void TextBuffer::append(std::string_view text) {
  if (text.size() > capacity - used) {
    // Older text must leave first, or a long text written directly would overtake it.
    drain();
    // Longer than the whole buffer: straight to the stream.
    if (text.size() > capacity) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      return;
    }
  }
  memcpy(data.get() + used, text.data(), text.size());
  used += text.size();
}

void TextBuffer::append(uint64_t n) {
  // 20 digits at most, and the capacity is at least 32.
  if (capacity - used < 20) drain();
  char* end = std::to_chars(data.get() + used, data.get() + capacity, n).ptr;
  used = static_cast<size_t>(end - data.get());
}

void TextBuffer::flush() {
  drain();
  out.flush();
}
