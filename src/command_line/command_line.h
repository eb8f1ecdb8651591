// One command-line convention for every halvekin program, on getopt_long:
//   --help      usage on stdout, exit 0
//   --version   "NAME VERSION" on stdout, exit 0 (the version is the project's, from CMake)
//   --opt=value and --opt value both; a usage error is one line on stderr naming the
//   option or argument, with the hint "(see --help)", exit 2. Failures of the work
//   itself exit 1, and so does standard output that could not be written.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

constexpr int usage_status = 2;
constexpr int failure_status = 1;

struct Option {
    const char* name;       // long name, without the dashes
    const char* value_name; // shown in the usage, as in --out FILE; null for a flag
    const char* help;
};

struct Program {
    const char* name;                // as the user types it
    const char* operands;            // the synopsis after the options, e.g. "FILE DIR"
    const char* summary;             // one line: what the program does
    std::span<const Option> options; // besides --help and --version
    size_t min_operands;
    size_t max_operands;
    const char* details = nullptr; // further usage text, printed after the options
};

struct Parsed {
    std::map<std::string, std::string> values; // option name -> value ("" for flags); the last one given wins
    std::multimap<std::string, std::string> every; // option name -> each value given, in order, for repeatable options
    std::vector<std::string> operands;
    std::optional<int> exit_status; // set when the program should stop now (after --help, --version, a usage error)

    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> all(const std::string& name) const; // every value given to --name, in order
};

// Parses argv. Answers --help and --version itself, and reports the first usage
// error (unknown option, missing value, stray or missing operand) in one line.
Parsed parse(const Program& program, int argc, char** argv);

// "NAME: MESSAGE (see --help)" on stderr; returns usage_status.
int usage_error(const Program& program, const std::string& message);
// "NAME: MESSAGE" on stderr; returns failure_status.
int failure(const Program& program, const std::string& message);

// text as a whole decimal number within [low, high]: digits alone, leading zeros
// allowed (a frame's file name gives its show time as 0123456); no sign, no space,
// nothing after. Every numeric option and every number in an option's value (the
// sides of WxH) is read with it.
std::optional<long> whole_number(std::string_view text, long low, long high);

// The whole number given to --name, within [low, high]; a usage error otherwise.
// fallback when the option was not given.
std::optional<long> integer_option(const Program& program, const Parsed& parsed, const std::string& name, long low,
                                   long high, long fallback);

// text as a whole number within [low, high], for the option --name; a usage error
// otherwise.
std::optional<long> integer_value(const Program& program, const std::string& name, const std::string& text, long low,
                                  long high);

// The usage text --help prints.
std::string usage_text(const Program& program);

// Writes text to standard output, keeping the reason of a failed write for
// close_standard_output: a text longer than stdio's buffer is written at once, and
// a failure then leaves only the stream's error flag.
void put_standard_output(const std::string& text);

// Flushes standard output now, where what it holds must come before what follows
// on stderr; a failure is kept for close_standard_output to report.
void flush_standard_output();

// What to say after "cannot write standard output: REASON" once the program's
// outputs are complete, so that a lost report is not taken for lost work, e.g.
// "out.mp4 is complete; only the report on standard output was lost". Empty:
// nothing.
void note_outputs_complete(const std::string& note);

// Flushes and closes standard output, once, after the program's last write to it:
// output that could not be written (a full disk, /dev/full) is a failure like any
// other, "PROGRAM: cannot write standard output: REASON" (with the note of
// note_outputs_complete, if any) and failure_status.
// status is what the program would return otherwise. guarded_main calls it; a
// program with a main of its own calls it on the way out.
int close_standard_output(const char* program, int status);

// Runs body and turns any exception escaping it into one line and exit 1: the last
// net under main, not the way errors are reported. Standard output is then closed
// with close_standard_output.
int guarded_main(const Program& program, int (*body)(int, char**), int argc, char** argv);

} // namespace command_line
