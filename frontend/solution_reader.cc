#include "frontend/solution_reader.hh"

void SolutionReader::read(const char*) {}

std::string remove_blank(const std::string& text, unsigned from) {
  std::string out;
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != ' ') out.push_back(text[i]);
  return out;
}
