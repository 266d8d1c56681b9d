/*
 * Sends the run's messages to the console and keeps the list of input files that output names are
 * checked against. Each say overload ends in the string_view one, which turns a write error into a
 * thrown IoFailure. Inputs are matched by file target, not by spelling.
 */
#include "run.h"

#include <cstring>

#include "stop.h"
#include "tokenizer.h"

namespace korvel {

IoFailure console_failure(int error) {
  return IoFailure{"korvel_init: write error on standard output: " + std::string(std::strerror(error))};
}

void say(Run& run, std::string_view text) {
  if (int e = run.console.write(text)) throw console_failure(e);
}

void say(Run& run, const FixedRecord& record) {
  say(run, record.str());
  say(run, "\n");
}

void say(Run& run, const FreeRecord& record) { say(run, record.str()); }

void say_ferror(Run& run, int status) {
  if (status < 0) {
    // A line that ran out of fields: the tokenizer's end of line.
    std::string text = "End of record";
    // The 13 characters gain 114 blanks.
    text.resize(127, ' ');
    // This overwrites run.free, so a caller must say its own record first.
    run.free.clear().text(text);
    say(run, run.free);
    return;
  }
  run.scratch.clear();
  ferror_record(status, run.scratch);
  say(run, run.scratch);
}

void note_input(Run& run, const std::string& name, const char* role) {
  FileTarget target = file_target(name);
  if (!target.exists) return;
  for (const InputFile& in : run.inputs) {
    // A file given twice keeps its first name and role.
    if (same_target(in.target, target)) return;
  }
  run.inputs.push_back({name, role, target});
}

const InputFile* input_replaced_by(const Run& run, const std::string& name) {
  const FileTarget target = file_target(name);
  if (!target.exists) return nullptr;
  for (const InputFile& in : run.inputs) {
    // The pointer leads into run.inputs, so a later note_input may invalidate it.
    if (same_target(in.target, target)) return &in;
  }
  return nullptr;
}

std::string name_field(const std::string& name) {
  std::string field = name;
  if (field.size() < 80) field.resize(80, ' ');
  return field;
}

}  // namespace korvel
