// Names of which some version must stay installed in every solution: the packages that
// an install or upgrade request names, closed under single-alternative dependencies
// shared by all needed versions. The clauses drawn from it are implied by the problem;
// they only help the solver.
#pragma once

#include "encoder/variables.hh"

class NotRemoved {
public:
  NotRemoved(const NameMap<UnitList>& needed_units_by_name,
             const ProvideTable& provided)
      : needed_units_by_name(needed_units_by_name), provided(provided) {}
  virtual ~NotRemoved() {}

  // Adds the package name and its closure. A provided (feature) name is never added:
  // another provider may satisfy it, so neither "some version of this package stays"
  // nor the closure over the package's own dependencies would follow.
  void add(const Name& name);

  const NameMap<UnitList>& needed_units_by_name;
  const ProvideTable& provided;
  NameSet names;
};
