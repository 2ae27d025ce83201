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

LINT DocumentRun::feature(const std::string& n, unsigned v) const {
  return encoder_->get_feature_variable(PackageVersion(name(n), v));
}

std::unique_ptr<DocumentRun> run_document(const std::string& cudf, const RunSettings& settings) {
  auto run = std::make_unique<DocumentRun>();
  run->wrapper.optimise = settings.optimise;
  run->wrapper.hard_only = settings.hard_only;
  run->wrapper.verbosity = settings.verbosity;
  of_names.clear();
  attr_names.clear();
  std::vector<Objective> criteria;
  build_criteria(settings.criteria, criteria);
  run->encoder_ = std::make_unique<Encoder>(run->wrapper, run->ids);
  Encoder& enc = *run->encoder_;
  enc.edges_enabled = settings.edges;
  enc.interval_threshold = settings.interval_threshold;
  enc.not_removed_enabled = settings.not_removed;
  enc.set_lexicographic(criteria);
  enc.output_stream = &run->out;
  const PropertyNames properties{of_names, attr_names};
  run->converter = std::make_unique<ConverterMem>(enc, properties);
  std::istringstream in(cudf);
  run->parse_result = read_document(in, properties, *run->converter) ? 0 : 1;
  if (run->parse_result == 0) {
    enc.encode();
    enc.solution();
  }
  return run;
}
