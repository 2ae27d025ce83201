/*
 * Drives one document through criteria setup, reading, encoding and solving, then lets tests look
 * up the results. run_document builds the back end and encoder and delegates to parse_document,
 * which hands the builder back at the end. The lookups go through that builder's name table and
 * the encoder's tables, so they work only after the run has returned.
 */
#include "document_run.hh"

#include "frontend/criteria.hh"
#include "frontend/parser.hh"

Name DocumentRun::name(const std::string& text) const {
  bool found = false;
  return converter->name_table.find(text, found);
}

LINT DocumentRun::unit(const std::string& n, unsigned v) const {
  return encoder_->get_package_version_variable(PackageVersion(name(n), v));
}

std::set<std::string> DocumentRun::needed() const {
  std::set<std::string> out;
  for (auto& e : encoder_->needed_units_by_name)
    for (const InstallableUnit* u : e.second) out.insert(u->name.str() + std::to_string(u->version));
  return out;
}

LINT DocumentRun::feature(const std::string& n, unsigned v) const {
  return encoder_->get_feature_variable(PackageVersion(name(n), v));
}

int parse_document(Encoder& enc, const std::string& cudf, const RunSettings& settings, std::ostream& out,
                   const Prepare& prepare, std::unique_ptr<ConverterMem>* keep) {
  std::vector<Objective> criteria;
  PropertyNames properties;
  build_criteria(settings.criteria, criteria, properties);
  enc.edges_enabled = settings.edges;
  enc.interval_threshold = settings.interval_threshold;
  enc.not_removed_enabled = settings.not_removed;
  enc.set_lexicographic(criteria, properties);
  // Only the address is kept, so the stream must outlive any later printing by this encoder.
  enc.output_stream = &out;
  // The builder owns the units the encoder points to: it outlives the encoder's use.
  auto converter = std::make_unique<ConverterMem>(enc, properties);
  // The default Prepare is an empty std::function, and calling it would throw.
  if (prepare) prepare(*converter, enc);
  std::istringstream in(cudf);
  const int result = read_document(in, properties, *converter) ? 0 : 1;
  if (result == 0) {
    enc.encode();
    enc.solution();
  }
  if (keep)
    *keep = std::move(converter);
  else
    converter.release();  // as in the program, the units stay until the process ends
  return result;
}

std::unique_ptr<DocumentRun> run_document(const std::string& cudf, const RunSettings& settings,
                                          const Prepare& prepare) {
  // On the heap, the run's members keep their addresses when the pointer is returned; the encoder
  // goes on pointing to its output stream.
  auto run = std::make_unique<DocumentRun>();
  run->wrapper.optimise = settings.optimise;
  run->wrapper.hard_only = settings.hard_only;
  run->wrapper.verbosity = settings.verbosity;
  run->encoder_ = std::make_unique<Encoder>(run->wrapper, run->ids);
  run->parse_result = parse_document(*run->encoder_, cudf, settings, run->out, prepare, &run->converter);
  return run;
}

Prepare check_solution_file(const std::string& path) {
  // The path is captured by value because the lambda runs later, when the caller's string may be
  // gone.
  return [path](ConverterMem& c, Encoder& e) {
    e.solution_to_check = &c.solution_check(path.c_str());
    e.check_mode = true;
  };
}
