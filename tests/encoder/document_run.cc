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

int parse_document(ConverterMem& converter, const std::string& cudf, const RunSettings& settings,
                   std::ostream& out, const std::function<void(ConverterMem&)>& prepare) {
  of_names.clear();
  attr_names.clear();
  std::vector<Objective> criteria;
  build_criteria(settings.criteria, criteria);
  Encoder& enc = converter.get_encoder();
  enc.edges_enabled = settings.edges;
  enc.interval_threshold = settings.interval_threshold;
  enc.not_removed_enabled = settings.not_removed;
  enc.set_lexicographic(criteria);
  enc.output_stream = &out;
  if (prepare) prepare(converter);
  std::istringstream in(cudf);
  Lexer lx(in);
  for (const std::string& n : of_names) lx.add_size_token(n.c_str());
  for (const std::string& n : attr_names) lx.add_attr_token(n.c_str());
  lexer = &lx;
  parser_ = &converter;
  const int result = yyparse();
  parser_ = nullptr;
  lexer = nullptr;
  return result;
}

std::unique_ptr<DocumentRun> run_document(const std::string& cudf, const RunSettings& settings,
                                          const std::function<void(ConverterMem&)>& prepare) {
  auto run = std::make_unique<DocumentRun>();
  run->wrapper.optimise = settings.optimise;
  run->wrapper.hard_only = settings.hard_only;
  run->wrapper.verbosity = settings.verbosity;
  run->converter = std::make_unique<ConverterMem>(run->wrapper, run->ids);
  run->parse_result = parse_document(*run->converter, cudf, settings, run->out, prepare);
  return run;
}
