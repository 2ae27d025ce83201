// Stand-ins for the helper tools the program runs (pellix2, java), for tests that must
// force what a tool answers: shell scripts in a private bin folder that the test puts
// first on PATH, a working folder for the code under test, and the folder above both,
// where the scripts find what they are told to answer and keep what they record.
#pragma once

#include <string>

#include "support/run.hh"

class StandIns {
public:
  StandIns();  // bin/ and work/ in a fresh temporary folder

  // Writes bin/NAME, an executable shell script: $d is folder() when `body` runs.
  void add(const std::string& name, const std::string& body) const;

  const std::string& folder() const { return dir_.path(); }
  const std::string& bin() const { return bin_; }
  const std::string& work() const { return work_; }
  // folder()/NAME: what a stand-in reads (write), what it recorded ("" when it wrote
  // nothing), and forgetting it.
  std::string write(const std::string& name, const std::string& text) const { return dir_.write(name, text); }
  std::string read(const std::string& name) const;
  void remove(const std::string& name) const;

private:
  TempDir dir_;
  std::string bin_, work_;
};

// The text of a stand-in's script: a shell script that runs `body`.
std::string stand_in_script(const std::string& body);

// For tests that drive the program through a shell command: the command's prefix that
// writes the stand-in NAME running `body` into the folder stub/ of the working folder
// and puts that folder first on PATH for the command that follows.
std::string with_stand_in(const std::string& name, const std::string& body);
