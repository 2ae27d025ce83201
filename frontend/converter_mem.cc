#include "frontend/converter_mem.hh"

#include "frontend/criteria.hh"
#include "util/run_control.hh"

ConverterMem::ConverterMem(SolverWrapper<void*>& wrapper, IDManager& ids)
    : solution_reader(&name_table), encoder(wrapper, ids) {}

// A file that does not read ends the run: checking an empty solution instead would
// report a verdict on something nobody wrote.
void ConverterMem::solution_check(const char* file) {
  if (!solution_reader.read(file)) end_run(1);
  encoder.solution_to_check = &solution_reader.solution;
  encoder.check_mode = true;
}

// Units live until the process ends: the encoder keeps pointers to them.
void ConverterMem::start_package() {
  current_unit = new InstallableUnit();
  current_unit->name = name;
}

void ConverterMem::close_package() { encoder.add_unit(current_unit); }

void ConverterMem::end_processed_package_version() { current_unit->version = version; }

void ConverterMem::close_universe() {}

bool ConverterMem::close_input() {
  encoder.encode();
  return encoder.solution();
}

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
  const size_t count = of_names.size();
  if (!current_unit->sizes) current_unit->sizes = new int64_t[count ? count : 1]();
  if (index < count) current_unit->sizes[index] = value;
}

void ConverterMem::package_attr(unsigned long index, char* value) {
  const size_t count = attr_names.size();
  if (!current_unit->attrs) current_unit->attrs = new char*[count ? count : 1]();
  if (index < count) current_unit->attrs[index] = value;
}

void ConverterMem::request_install() { encoder.add_install(versions_list); }
void ConverterMem::request_remove() { encoder.add_remove(versions_list); }
void ConverterMem::upgrade() { encoder.add_upgrade(versions_list); }
