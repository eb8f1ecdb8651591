/*
 * Turns a Program description of long options into a Parsed result through getopt_long, printing
 * help or the version and giving usage faults as single stderr lines with their status. Integer
 * options are checked as plain digits within a range. Writes to stdout go through
 * put_standard_output and flush_standard_output, which keep the first errno of a failed write.
 * close_standard_output then turns a lost write into a failure status, which guarded_main does
 * once the body has returned or thrown.
 */
#include "command_line.h"

#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>

#include "halvekin_version.h"

namespace command_line {

namespace {

// All codes lie above any character, so none collides with 'h', ':' or '?' from getopt_long.
constexpr int help_code = 1000;
constexpr int version_code = 1001;
constexpr int first_option_code = 2000; // getopt_long returns first_option_code + index for program.options[index]

int standard_output_error = 0; // errno of the first flush of stdout that failed
std::string outputs_complete;  // said after a failure to write stdout: see note_outputs_complete

std::vector<option> long_options(const Program& program)
{
    std::vector<option> table;
    for (size_t i = 0; i < program.options.size(); ++i) {
        const Option& o = program.options[i];
        // An option with a value_name takes a required value, and one without takes none.
        table.push_back({o.name, o.value_name ? required_argument : no_argument, nullptr, first_option_code + int(i)});
    }
    table.push_back({"help", no_argument, nullptr, help_code});
    table.push_back({"version", no_argument, nullptr, version_code});
    // The all-zero row ends the table for getopt_long.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// What getopt_long stopped at, for the one-line message: the argument as typed.
std::string offending_argument(char** argv, int index)
{
    // After a fault, optind has moved past the argument that failed, so the one before it is what
    // was typed. argv[argc] is null, hence the fallback.
    return argv[index - 1] ? argv[index - 1] : "";
}

} // namespace

std::string Parsed::value(const std::string& name, const std::string& fallback) const
{
    const auto found = values.find(name);
    return found == values.end() ? fallback : found->second;
}

std::vector<std::string> Parsed::all(const std::string& name) const
{
    std::vector<std::string> given;
    // The multimap keeps equal keys in insertion order, so values come back in command-line order.
    const auto [first, last] = every.equal_range(name);
    for (auto i = first; i != last; ++i)
        given.push_back(i->second);
    return given;
}

std::string usage_text(const Program& program)
{
    // An empty operands string leaves nothing after "[OPTION]...".
    std::string text = std::string("Usage: ") + program.name + " [OPTION]..." +
                       (*program.operands ? std::string(" ") + program.operands : "") + "\n" + program.summary + "\n\n";
    text += "Options:\n";
    auto row = [&text](const std::string& left, const char* help) {
        char line[512];
        // The left column is padded to 24 characters, and a row longer than 511 characters is cut
        // short.
        std::snprintf(line, sizeof line, "  %-24s %s\n", left.c_str(), help);
        text += line;
    };
    for (const Option& o : program.options)
        row(std::string("--") + o.name + (o.value_name ? std::string(" ") + o.value_name : ""), o.help);
    row("--help", "print this help and exit");
    row("--version", "print the name and version and exit");
    if (program.details)
        text += std::string("\n") + program.details;
    return text;
}

int usage_error(const Program& program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s (see --help)\n", program.name, message.c_str());
    return usage_status;
}

int failure(const Program& program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program.name, message.c_str());
    return failure_status;
}

Parsed parse(const Program& program, int argc, char** argv)
{
    Parsed parsed;
    const std::vector<option> table = long_options(program);
    opterr = 0;   // the messages are ours, in one line
    optind = 0;   // 0 rather than 1 makes glibc start afresh
    // Long options only, apart from -h; a leading ':' reports a missing value apart
    // from an unknown option. Options may follow operands ("verify FILE --kind meshes").
    const char* short_options = ":h";
    for (;;) {
        int index = 0;
        const int code = getopt_long(argc, argv, short_options, table.data(), &index);
        if (code == -1)
            break;
        // -h and --help behave alike. Parsing stops at once with exit_status 0 and no operands
        // collected.
        if (code == help_code || code == 'h') {
            put_standard_output(usage_text(program));
            parsed.exit_status = 0;
            return parsed;
        }
        if (code == version_code) {
            std::printf("%s %s\n", program.name, HALVEKIN_VERSION);
            parsed.exit_status = 0;
            return parsed;
        }
        if (code == ':') {
            parsed.exit_status = usage_error(program, "option " + offending_argument(argv, optind) + " needs a value");
            return parsed;
        }
        if (code == '?') {
            // optopt is set for an unknown short option such as -x; otherwise the whole argument
            // is shown, such as --frobnicate.
            const std::string what = optopt ? std::string("-") + char(optopt) : offending_argument(argv, optind);
            parsed.exit_status = usage_error(program, "unknown option " + what);
            return parsed;
        }
        // Any other code is one of this program's options, offset by first_option_code.
        const Option& o = program.options[size_t(code - first_option_code)];
        // A repeated option keeps its last value in values, while every keeps them all.
        parsed.values[o.name] = optarg ? optarg : "";
        parsed.every.emplace(o.name, parsed.values[o.name]);
    }
    // glibc's getopt_long moves operands behind the options, so everything from optind on is an
    // operand.
    for (int i = optind; i < argc; ++i)
        parsed.operands.push_back(argv[i]);
    // With max_operands 1 and operands "a b", the stray named is "b", the first one past the
    // limit.
    if (parsed.operands.size() > program.max_operands) {
        const std::string& stray = parsed.operands[program.max_operands];
        parsed.exit_status = usage_error(program, "unexpected argument '" + stray + "'");
    } else if (parsed.operands.size() < program.min_operands) {
        parsed.exit_status = usage_error(program, std::string("missing operand: ") + program.operands);
    }
    return parsed;
}

std::optional<long> integer_option(const Program& program, const Parsed& parsed, const std::string& name, long low,
                                   long high, long fallback)
{
    if (!parsed.has(name))
        return fallback;
    return integer_value(program, name, parsed.value(name), low, high);
}

std::optional<long> whole_number(std::string_view text, long low, long high)
{
    long value = 0;
    const char* last = text.data() + text.size();
    // Requiring a leading digit rejects "", "-3", "+3" and " 3", even when low is negative.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // end != last rejects trailing text: from "0x10" from_chars reads only "0". A value too large
    // for long gives result_out_of_range.
    if (error != std::errc() || end != last || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<long> integer_value(const Program& program, const std::string& name, const std::string& text, long low,
                                  long high)
{
    const auto value = whole_number(text, low, high);
    // Only the message is printed; the caller must turn the empty result into usage_status.
    if (!value)
        usage_error(program, "--" + name + " expects a whole number from " + std::to_string(low) + " to " +
                                 std::to_string(high) + ", not '" + text + "'");
    return value;
}

void put_standard_output(const std::string& text)
{
    // Cleared so a failure that sets no errno is recorded as EIO rather than a stale value.
    errno = 0;
    // Only the first failure is kept, so its reason is the one reported.
    if (std::fputs(text.c_str(), stdout) == EOF && standard_output_error == 0)
        standard_output_error = errno ? errno : EIO;
}

void flush_standard_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && standard_output_error == 0)
        standard_output_error = errno ? errno : EIO;
}

void note_outputs_complete(const std::string& note)
{
    outputs_complete = note;
}

int close_standard_output(const char* program, int status)
{
    // The error flag alone, with no reason kept: a write whose bytes stdio dropped.
    const bool failed_before = std::ferror(stdout) != 0;
    flush_standard_output();
    // A kept errno comes first; otherwise the stream's error flag stands for EIO.
    int error = standard_output_error ? standard_output_error : failed_before ? EIO : 0;
    // A descriptor that was never open (a program run with >&-) loses nothing when
    // nothing was written to it.
    if (std::fclose(stdout) != 0 && errno != EBADF && error == 0)
        error = errno;
    if (error == 0)
        return status;
    std::fprintf(stderr, "%s: cannot write standard output: %s%s%s\n", program, std::strerror(error),
                 outputs_complete.empty() ? "" : "; ", outputs_complete.c_str());
    // A nonzero status from the program is kept; success becomes failure_status.
    return status == 0 ? failure_status : status;
}

int guarded_main(const Program& program, int (*body)(int, char**), int argc, char** argv)
{
    int status;
    try {
        status = body(argc, argv);
    } catch (const std::exception& e) {
        status = failure(program, std::string("unexpected failure: ") + e.what());
    } catch (...) {
        status = failure(program, "unexpected failure");
    }
    // Runs on every path, a caught exception included, so a lost stdout write is always reported.
    return close_standard_output(program.name, status);
}

} // namespace command_line
