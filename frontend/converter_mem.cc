#include "frontend/converter_mem.hh"

#include "util/run_control.hh"

ConverterMem::ConverterMem(DocumentSink& sink, const PropertyNames& properties)
    : solution_reader(&name_table),
      sink_(sink),
      size_count_(properties.sizes.size()),
      attr_count_(properties.attrs.size()),
      kept_(name_table) {
  kept_lists = &kept_;
}

// A file that does not read ends the run: checking an empty solution instead would
// report a verdict on something nobody wrote.
const SolutionReader::Installation& ConverterMem::solution_check(const char* file) {
  if (!solution_reader.read(file)) end_run(1);
  return solution_reader.solution;
}

void ConverterMem::expect_bytes(size_t bytes) {
  Parser::expect_bytes(bytes);
  sink_.expect_bytes(bytes);
}

void ConverterMem::start_package() {
  current_unit = &units_.emplace_back();
  current_unit->name = name;
  current_unit->lists_source = &kept_;
  current_unit->lists_begin = kept_.size();
}

void ConverterMem::close_package() {
  current_unit->lists_end = kept_.size();
  if (current_unit->lists_end == current_unit->lists_begin) current_unit->lists_source = nullptr;
  sink_.add_unit(current_unit);
}

void ConverterMem::end_processed_package_version() { current_unit->version = version; }

void ConverterMem::close_universe() {}

void ConverterMem::close_input() {}

void ConverterMem::package_provides() {
  current_unit->provides.insert(current_unit->provides.end(), features.begin(), features.end());
}

void ConverterMem::package_conflicts() {
  current_unit->conflicts.insert(current_unit->conflicts.end(), versions_list.begin(),
                                 versions_list.end());
}

// The alternative lists are the grammar's, allocated anew per formula: taken over.
void ConverterMem::package_depends() {
  current_unit->depends.insert(current_unit->depends.end(), cnf.begin(), cnf.end());
}

void ConverterMem::package_recommends() {
  current_unit->recommends.insert(current_unit->recommends.end(), cnf.begin(), cnf.end());
}

void ConverterMem::package_keep() { current_unit->keep = keep; }

void ConverterMem::package_installed(bool value) { current_unit->installed = value; }

// The arrays have one entry per registered name; the scanner only reports registered
// properties, so the index is in range (checked anyway: an index past the end would
// write outside the array).
void ConverterMem::package_size(unsigned long index, long long value) {
  if (!current_unit->sizes) current_unit->sizes = new int64_t[size_count_ ? size_count_ : 1]();
  if (index < size_count_) current_unit->sizes[index] = value;
}

void ConverterMem::package_attr(unsigned long index, char* value) {
  if (!current_unit->attrs) {
    current_unit->attrs = new char*[attr_count_ ? attr_count_ : 1]();
    current_unit->attr_count = static_cast<uint32_t>(attr_count_);
  }
  if (index < attr_count_) {
    free(current_unit->attrs[index]);
    current_unit->attrs[index] = value;
  } else {
    free(value);
  }
}

void ConverterMem::request_install() { sink_.add_install(versions_list); }
void ConverterMem::request_remove() { sink_.add_remove(versions_list); }
void ConverterMem::upgrade() { sink_.add_upgrade(versions_list); }
