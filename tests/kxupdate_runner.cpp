/*
 * Runs the kxupdate program as a child process for tests. A builder collects environment changes,
 * a working folder, standard input, a wrapper command and a time limit, then hands them to
 * RunProcess and returns the status, the output and a time-out flag. Helpers split a command line
 * at blanks, parse output as JSON and pull named fields out of objects or arrays of objects. Every
 * mismatch is a non-fatal gtest failure, with null put in the missing value's place.
 */
#include "tests/kxupdate_runner.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/testing/process.h"

namespace kx::testing {

nlohmann::json ParseJson(const std::string& text, const std::string& what) {
  // Parsing does not throw. A discarded value marks text that is not one JSON value; it is
  // reported with `what` for context and still returned.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) ADD_FAILURE() << "not one JSON value:\n" << text << "\n" << what;
  return value;
}

nlohmann::json KxupdateRun::Json() const {
  return ParseJson(out, "(standard output; exit status " + std::to_string(status) +
                            "; standard error:\n" + err + ")");
}

KxupdateRunner::KxupdateRunner(std::string program) : program_(std::move(program)) {
  // These defaults go into the same map that Set and Unset write, so a later call for the same
  // name replaces them.
  Set("LC_ALL", "C");
  for (const char* name : {"LANGUAGE", "LC_MESSAGES", "LANG", "KXUPDATE_DRIVER", "KXSIM_BOARD"}) {
    Unset(name);
  }
}

KxupdateRunner& KxupdateRunner::Set(const std::string& name, const std::string& value) {
  environment_[name] = value;
  return *this;
}

KxupdateRunner& KxupdateRunner::Unset(const std::string& name) {
  // The entry holds no value, which differs from Set(name, "").
  environment_[name] = std::nullopt;
  return *this;
}

KxupdateRunner& KxupdateRunner::In(std::string folder) {
  folder_ = std::move(folder);
  return *this;
}

KxupdateRunner& KxupdateRunner::Input(std::string text) {
  input_ = std::move(text);
  // A separate flag lets an empty text still count as input that was given.
  hasInput_ = true;
  return *this;
}

KxupdateRunner& KxupdateRunner::Through(std::vector<std::string> words) {
  through_ = std::move(words);
  return *this;
}

KxupdateRunner& KxupdateRunner::Guard(unsigned seconds) {
  guardSeconds_ = seconds;
  return *this;
}

// Words are split only at blanks, with no quoting; an argument that holds a blank must go through
// Run.
KxupdateRun KxupdateRunner::operator()(std::string_view words) const {
  return Run(SplitWords(words));
}

KxupdateRun KxupdateRunner::Run(const std::vector<std::string>& args) const {
  ProcessRequest request;
  // The wrapper words come first, then the program, then its arguments, so Through({"setpriv",
  // ...}) runs setpriv ... kxupdate args.
  request.command = through_;
  request.command.push_back(program_);
  request.command.insert(request.command.end(), args.begin(), args.end());
  request.environment = environment_;
  request.folder = folder_;
  if (hasInput_) request.input = input_;
  request.guardSeconds = guardSeconds_;
  ProcessOutcome outcome = RunProcess(request);
  KxupdateRun run;
  if (!outcome.started) {
    ADD_FAILURE() << outcome.whyNot;
    // A process that never started gives a default run, with the reason already reported.
    return run;
  }
  // A run that hits its time limit is reported, yet still returns its status and output.
  if (outcome.timedOut) {
    ADD_FAILURE() << program_ << " was still running after " << guardSeconds_ << " s";
  }
  run.status = outcome.status;
  run.timedOut = outcome.timedOut;
  run.out = std::move(outcome.out);
  run.err = std::move(outcome.err);
  return run;
}

std::vector<std::string> SplitWords(std::string_view words) {
  std::vector<std::string> split;
  std::size_t from = 0;
  // Runs of blanks make empty spans, which are skipped. For "a  b": "a" is taken at 0..1, the span
  // at 2 is empty, and "b" is taken at 3..4.
  while (from < words.size()) {
    const std::size_t blank = words.find(' ', from);
    const std::size_t end = blank == std::string_view::npos ? words.size() : blank;
    if (end > from) split.emplace_back(words.substr(from, end - from));
    from = end + 1;
  }
  return split;
}

nlohmann::json Fields(const nlohmann::json& value, const std::vector<std::string>& keys) {
  // An array gives one row per element, built by the same call, so an array of objects becomes an
  // array of rows.
  if (value.is_array()) {
    nlohmann::json rows = nlohmann::json::array();
    for (const nlohmann::json& element : value) rows.push_back(Fields(element, keys));
    return rows;
  }
  nlohmann::json row = nlohmann::json::array();
  if (!value.is_object()) {
    ADD_FAILURE() << "not a JSON object: " << value;
    // A value that is not an object still gives one null per key, so the row keeps its shape.
    for (std::size_t i = 0; i < keys.size(); ++i) row.push_back(nullptr);
    return row;
  }
  for (const std::string& key : keys) {
    const auto found = value.find(key);
    if (found == value.end()) {
      ADD_FAILURE() << "no key \"" << key << "\" in " << value;
      row.push_back(nullptr);
    } else {
      row.push_back(*found);
    }
  }
  return row;
}

nlohmann::json Field(const nlohmann::json& value, const std::string& key) {
  // Arrays are refused, because Fields would give a row per element and [0] would be the first
  // element's row.
  if (value.is_array()) {
    ADD_FAILURE() << "not a JSON object: " << value;
    return nullptr;
  }
  return Fields(value, {key})[0];
}

}  // namespace kx::testing
