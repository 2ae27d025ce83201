#include "document_run.hh"

#include "frontend/criteria.hh"
#include "frontend/lexer.hh"
#include "frontend/parser.hh"

Name DocumentRun::name(const std::string& text) const {
  bool found = false;
  return converter->name_table.find(text, found);
}

LINT DocumentRun::unit(const std::string& n, unsigned v) const {
  return converter->encoder.get_package_version_variable(PackageVersion(name(n), v));
}

LINT DocumentRun::feature(const std::string& n, unsigned v) const {
  return converter->encoder.get_feature_variable(PackageVersion(name(n), v));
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
  run->converter = std::make_unique<ConverterMem>(run->wrapper, run->ids);
  Encoder& enc = run->converter->get_encoder();
  enc.edges_enabled = settings.edges;
  enc.interval_threshold = settings.interval_threshold;
  enc.not_removed_enabled = settings.not_removed;
  enc.set_lexicographic(criteria);
  enc.output_stream = &run->out;
  std::istringstream in(cudf);
  Lexer lx(in);
  for (const std::string& n : of_names) lx.add_size_token(n.c_str());
  for (const std::string& n : attr_names) lx.add_attr_token(n.c_str());
  lexer = &lx;
  parser_ = run->converter.get();
  run->parse_result = yyparse();
  parser_ = nullptr;
  lexer = nullptr;
  return run;
}
