// halvekin-archive against what a careless or hostile user gives it: archives whose
// names would leave the extraction directory, files already in the way, inputs
// that are not regular files or too large, sources pack must refuse, outputs that
// are devices, pipes or a full disk. Each case: one line, a non-zero status,
// nothing written outside the place asked for and no partial file left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "child_process.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;
using namespace archive_format;

namespace {

// Path of the tool binary, from the HALVEKIN_ARCHIVE_TOOL macro; every case runs it through shell.
const std::string tool = HALVEKIN_ARCHIVE_TOOL;
// Directory of the reference files (meshes.bin, loading.bmp) that the cases extract, repack or
// compare against.
const fs::path content = HALVEKIN_CONTENT;

// Runs a shell line (for redirections and limits) with $T set to the tool.
Outcome shell(const std::string& line)
{
    Outcome o;
    std::string why;
    // The tool path arrives as $0 of sh -c and is copied to T, so a line can say "$T" without
    // splicing the path into the script. 2>&1 puts the tool's error output into o.output, so
    // expect_one_line counts every line printed. A launch that yields no status counts as -1.
    o.status = run_child({"sh", "-c", "T=\"$0\"; " + line + " 2>&1", tool}, o.output, why).value_or(-1);
    return o;
}

std::vector<uint8_t> read_bytes(const fs::path& path)
{
    // Binary mode, so the bytes come back unchanged for exact comparisons.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of the statement, before the tool
    // runs.
    std::ofstream(path, std::ios::binary) << text;
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> small_picture()
{
    // A picture of 4 × 4 pixels at 3 bytes each, 48 bytes all of value 200, encoded by write_bmp.
    Image image{4, 4, std::vector<uint8_t>(48, 200)};
    return write_bmp(image);
}

// Files anywhere under dir, by name.
std::vector<std::string> files_under(const fs::path& dir)
{
    // Directories are listed too, so a directory the tool created also breaks an equality check.
    // Sorting removes any dependence on iteration order.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A refusal must give the expected status, contain words, and print exactly one newline across
// standard output and error together.
void expect_one_line(const Outcome& o, int status, const std::string& words, const std::string& what)
{
    EXPECT_EQ(o.status, status) << what << ": " << o.output;
    EXPECT_NE(o.output.find(words), std::string::npos) << what << ": " << o.output;
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << what << ": " << o.output;
}

TEST(ArchiveFaults, ExtractionRefusesNamesThatLeaveTheDirectory)
{
    const std::vector<uint8_t> mesh = read_bytes(content / "meshes.bin");
    std::vector<Entry> meshes;
    // read_archive returns a fault that is empty on success, so ASSERT_FALSE requires the
    // reference archive to parse. Its first blob serves the entries whose name has no picture
    // extension.
    ASSERT_FALSE(read_archive(mesh, meshes));
    struct Case {
        std::string name;
        bool picture;
    };
    // The names climb out, are absolute, start with a backslash or a drive prefix, or hold a
    // directory part. picture chooses a BMP or a mesh blob, so both kinds of entry meet the name
    // check.
    const Case cases[] = {
        {"../../pwned.BMP", true}, {"/abs.BMP", true},  {"\\back.BMP", true}, {"C:drive.BMP", true},
        {"..", false},             {"../m", false},     {"a/../../b.BMP", true}, {"sub/x.BMP", true},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        // The target sits two levels below scratch.dir, so "../../pwned.BMP" would land at
        // scratch.dir/a and show up in files_under instead of escaping the test.
        const fs::path dir = scratch.dir / "a" / "b" / "out";
        // A harmless first entry, so the offset of the bad name is past the directory's start.
        const std::vector<Entry> entries = {{"FINE.BMP", 1, small_picture()},
                                            {c.name, 1, c.picture ? small_picture() : meshes[0].blob}};
        write_bytes(scratch.dir / "bad.bin", write_archive(entries));
        const Outcome o = shell("\"$T\" extract " + (scratch.dir / "bad.bin").string() + " " + dir.string());
        // 17 is the 2-byte entry count plus the first record: the 8 bytes of FINE.BMP, its
        // terminator and 6 more bytes. The bad name starts right after that.
        const std::string offset = "at byte offset " + std::to_string(2 + 8 + 1 + 6);
        expect_one_line(o, 1, "entry \"" + c.name + "\": is not a plain file name", c.name);
        EXPECT_NE(o.output.find(offset), std::string::npos) << c.name << ": " << o.output;
        // Only the archive is left: not FINE.BMP, and not even a, b or out were created.
        EXPECT_EQ(files_under(scratch.dir), std::vector<std::string>{"bad.bin"}) << c.name;
    }
}

// A damaged entry anywhere, the last of many included, refuses the archive before
// any file is written: a second try needs no --force.
TEST(ArchiveFaults, ExtractionWritesNothingFromAnArchiveWithADamagedEntry)
{
    const std::vector<uint8_t> mesh = read_bytes(content / "meshes.bin");
    std::vector<Entry> entries;
    ASSERT_FALSE(read_archive(mesh, entries));
    ASSERT_GT(entries.size(), 2u);
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture cut short" : "a mesh cut short");
        Scratch scratch;
        // Every real entry is kept whole and one more is appended, so the damage sits only in the
        // last entry.
        std::vector<Entry> damaged = entries;
        damaged.push_back({picture ? "LAST.BMP" : "last", 1, picture ? small_picture() : entries.back().blob});
        // Halving the blob cuts it in the middle of its payload, whatever its kind.
        damaged.back().blob.resize(damaged.back().blob.size() / 2);
        write_bytes(scratch.dir / "damaged.bin", write_archive(damaged));
        const fs::path dir = scratch.dir / "out";
        const Outcome o = shell("\"$T\" extract " + (scratch.dir / "damaged.bin").string() + " " + dir.string());
        expect_one_line(o, 1, picture ? "entry \"LAST.BMP\"" : "entry \"last\"", "extract");
        // Neither the earlier whole entries nor the out directory were written, so every entry was
        // checked before anything was created.
        EXPECT_EQ(files_under(scratch.dir), std::vector<std::string>{"damaged.bin"});
    }
}

TEST(ArchiveFaults, ExtractionKeepsExistingFilesUnlessForced)
{
    Scratch scratch;
    const fs::path dir = scratch.dir / "out";
    // loading.bmp is a bare picture rather than an archive; extracting it writes one file,
    // loading.bmp, into dir.
    const std::string extract = "\"$T\" extract " + (content / "loading.bmp").string() + " " + dir.string();
    // A bare picture writes no order.txt, so one already there is no obstacle.
    fs::create_directories(dir);
    write_text(dir / "order.txt", "theirs");
    // The first extraction succeeds and leaves the existing order.txt as it was.
    ASSERT_EQ(shell(extract).status, 0);
    EXPECT_EQ(read_text(dir / "order.txt"), "theirs");
    write_text(dir / "loading.bmp", "mine");
    expect_one_line(shell(extract), 1, "loading.bmp: exists; give --force to replace it", "no --force");
    // Four bytes is "mine": the refused extraction did not touch the file.
    EXPECT_EQ(read_bytes(dir / "loading.bmp").size(), 4u);
    EXPECT_EQ(shell(extract + " --force").status, 0);
    EXPECT_EQ(read_bytes(dir / "loading.bmp"), read_bytes(content / "loading.bmp"));
    // Not even --force replaces what is not a regular file.
    fs::remove(dir / "loading.bmp");
    // A symbolic link at the output name: even with --force the tool must refuse rather than write
    // through it to /dev/null.
    fs::create_symlink("/dev/null", dir / "loading.bmp");
    expect_one_line(shell(extract + " --force"), 1, "exists and is not a regular file", "symlink");
    // The link itself is neither replaced nor removed.
    EXPECT_TRUE(fs::is_symlink(dir / "loading.bmp"));
}

TEST(ArchiveFaults, InputsThatAreNotRegularFilesOrTooLargeAreRefusedBeforeReading)
{
    Scratch scratch;
    const fs::path big = scratch.dir / "big.bin";
    // The file is created empty, then extended one byte past max_archive_size, so the refusal must
    // come from its size alone.
    write_text(big, "");
    fs::resize_file(big, max_archive_size + 1); // sparse: nothing is really written
    // A directory named order.txt inside the pack source, where pack expects the order file.
    fs::create_directories(scratch.dir / "pack" / "order.txt");
    struct Case {
        std::string command;
        std::string words;
    };
    // The cases are directories, a character device, an oversized file and a missing path, spread
    // over list, verify, sheet, extract and pack. The missing-path case expects the system's own
    // error text.
    const Case cases[] = {
        {"list " + scratch.dir.string(), "is a directory"},
        {"verify " + scratch.dir.string() + " --kind meshes", "is a directory"},
        {"sheet " + scratch.dir.string() + " " + (scratch.dir / "s.png").string(), "is a directory"},
        {"extract /dev/zero " + (scratch.dir / "x").string(), "/dev/zero: is not a regular file"},
        {"list /dev/zero", "/dev/zero: is not a regular file"},
        {"list " + big.string(), "the format can hold"},
        {"list " + (scratch.dir / "missing.bin").string(), "No such file or directory"},
        {"pack " + (scratch.dir / "pack").string() + " " + (scratch.dir / "p.bin").string(), "order.txt: is a directory"},
    };
    for (const Case& c : cases)
        expect_one_line(shell("ulimit -v 1000000; \"$T\" " + c.command), 1, c.words, c.command);
    // None of the outputs named by sheet, pack or extract may exist after a refusal.
    EXPECT_FALSE(fs::exists(scratch.dir / "s.png"));
    EXPECT_FALSE(fs::exists(scratch.dir / "p.bin"));
    EXPECT_FALSE(fs::exists(scratch.dir / "x"));
}

// An .obj of count vertices (with texture coordinates) and one triangle.
std::string obj_with_vertices(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "v 0 0 0\n";
    for (size_t i = 0; i < count; ++i)
        text += "vt 0 0\n";
    return text + "usemtl A.BMP\nf 1/1 2/2 3/3\n";
}

TEST(ArchiveFaults, PackRefusesWhatTheFormatCannotHold)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 0 0\nvt 0 0\n";
    struct Case {
        const char* what;
        std::string order;
        std::string obj;
        std::string words;
    };
    const Case cases[] = {
        {"70 000 vertices", "M\n", obj_with_vertices(70'000), "M.obj: line 20001: more than 20000 vertices"},
        {"20 001 vertices", "M\n", obj_with_vertices(20'001), "M.obj: line 20001: more than 20000 vertices"},
        {"two usemtl in a row", "M\n", triangle + "usemtl A.BMP\nusemtl B.BMP\nf 1 2 3\n",
         "M.obj: line 8: a usemtl line right after another, from line 7"},
        {"usemtl at the end", "M\n", triangle + "usemtl A.BMP\nf 1 2 3\nusemtl B.BMP\n",
         "M.obj: line 9: a usemtl line with no face after it"},
        {"face before usemtl", "M\n", triangle + "f 1 2 3\nusemtl A.BMP\nf 1 2 3\n", "the first face must follow"},
        {"name leaving DIR", "../M\n", triangle, "order.txt: line 1: \"../M\" is not a plain file name"},
        {"second line leaving DIR", "M\n/etc/passwd.BMP\n", triangle + "usemtl A.BMP\nf 1 2 3\n",
         "order.txt: line 2: \"/etc/passwd.BMP\" is not a plain file name"},
        {"no entries", "\n\n", triangle, "names no entry"},
        {"a line of spaces", "M\n  \n", triangle + "usemtl A.BMP\nf 1 2 3\n",
         "order.txt: line 2: \"  \": "},
        {"a missing picture", "M\nA.BMP\n", triangle + "usemtl A.BMP\nf 1 2 3\n",
         "order.txt: line 2: \"A.BMP\": "},
        {"a carriage return inside a name", "M\rX\n", triangle, "order.txt: line 1: \"M\\rX\" is not a plain file name"},
        {"a control character", "M\x01\n", triangle, "order.txt: line 1: \"M\\x01\" is not a plain file name"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        write_text(scratch.dir / "order.txt", c.order);
        write_text(scratch.dir / "M.obj", c.obj);
        const fs::path out = scratch.dir / "out" / "packed.bin";
        // The output directory exists beforehand, so the refusal is not caused by a missing
        // parent. It must stay empty, with no partial packed.bin.
        fs::create_directories(out.parent_path());
        expect_one_line(shell("\"$T\" pack " + scratch.dir.string() + " " + out.string()), 1, c.words, c.what);
        EXPECT_TRUE(fs::is_empty(out.parent_path())) << c.what;
    }
}

TEST(ArchiveFaults, PackReadsAnOrderWrittenWithCarriageReturns)
{
    Scratch scratch;
    const fs::path entries = scratch.dir / "entries";
    // Extracting the reference archive yields its entry files and its order.txt.
    ASSERT_EQ(shell("\"$T\" extract " + (content / "meshes.bin").string() + " " + entries.string()).status, 0);
    std::string order = read_text(entries / "order.txt"), crlf;
    // Each \n becomes \r\n; nothing else changes.
    for (const char c : order)
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    write_text(entries / "order.txt", crlf);
    const fs::path packed = scratch.dir / "packed.bin";
    const Outcome o = shell("\"$T\" pack " + entries.string() + " " + packed.string());
    ASSERT_EQ(o.status, 0) << o.output;
    // The repack must be byte-identical to the original, so the carriage returns do not end up in
    // any entry name.
    EXPECT_TRUE(read_bytes(packed) == read_bytes(content / "meshes.bin"));
}

// verify --kind picture reads what it is given as a picture, whatever it holds.
TEST(ArchiveFaults, VerifyOfAPictureNamesWhatThePictureLacks)
{
    Scratch scratch;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* kind;
        std::string words;
    };
    const std::vector<uint8_t> picture = small_picture();
    // Each case fails a different check: size below the header, signature, dimensions, and an
    // archive where a bare picture was asked for. The last case reads the same kind of empty file
    // as meshes.
    const Case cases[] = {
        {"an empty file", {}, "picture", "shorter than the 54-byte BMP header"},
        {"one byte", {'B'}, "picture", "shorter than the 54-byte BMP header"},
        {"a cut header", std::vector<uint8_t>(picture.begin(), picture.begin() + 30), "picture",
         "shorter than the 54-byte BMP header"},
        {"no signature", std::vector<uint8_t>(60, 7), "picture", "no \"BM\" signature"},
        {"a 4 x 4 picture", picture, "picture", "must be 512 x 512"},
        {"an archive", read_bytes(content / "meshes.bin"), "picture", "is an archive, not a bare picture"},
        {"an empty file for meshes", {}, "meshes", "too short for an entry count"},
    };
    for (const Case& c : cases) {
        // The same path is rewritten for each case, so only the contents differ between cases.
        const fs::path file = scratch.dir / "loading.bmp";
        write_bytes(file, c.bytes);
        expect_one_line(shell("\"$T\" verify " + file.string() + " --kind " + c.kind), 1, c.words, c.what);
    }
}

// Outputs: a full device is reported, a pipe and standard output are written
// through, a file-size limit leaves no partial file, and none of them is replaced.
TEST(ArchiveFaults, OutputsAreWrittenThroughOrCompletelyOrNotAtAll)
{
    Scratch scratch;
    const fs::path entries = scratch.dir / "entries";
    ASSERT_EQ(shell("\"$T\" extract " + (content / "meshes.bin").string() + " " + entries.string()).status, 0);
    const std::vector<uint8_t> expected = read_bytes(content / "meshes.bin");
    const std::string pack = "\"$T\" pack " + entries.string() + " ";

    // /dev/full opens for writing but fails each write with "No space left on device", so the tool
    // must report the write error itself.
    expect_one_line(shell(pack + "/dev/full"), 1, "cannot write /dev/full: No space left on device", "/dev/full");
    // /dev/full must still be a character device afterwards: the tool wrote into it and did not
    // replace it with a file.
    struct stat full {};
    ASSERT_EQ(stat("/dev/full", &full), 0);
    EXPECT_TRUE(S_ISCHR(full.st_mode));

    const fs::path fifo = scratch.dir / "fifo", copy = scratch.dir / "copy.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // cat drains the FIFO into copy.bin in the background while pack writes to the FIFO by name;
    // wait lets cat finish before the files are compared.
    EXPECT_EQ(shell("cat " + fifo.string() + " >" + copy.string() + " & " + pack + fifo.string() + "; wait").status, 0);
    EXPECT_TRUE(read_bytes(copy) == expected);
    // The FIFO is still a FIFO, so pack opened it for writing and did not replace it.
    EXPECT_TRUE(fs::is_fifo(fifo));

    // An output of - means standard output, which is redirected here into copy.bin.
    EXPECT_EQ(shell("{ " + pack + "- >" + copy.string() + "; }").status, 0);
    EXPECT_TRUE(read_bytes(copy) == expected);

    // 100 blocks of 512 bytes: the 519 280-byte archive does not fit. The tool
    // ignores SIGXFSZ itself, so that the write fails with its reason.
    const fs::path limited = scratch.dir / "limited" / "packed.bin";
    fs::create_directories(limited.parent_path());
    // The run happens once with the shell already ignoring SIGXFSZ and once with the signal at its
    // inherited default. Both must give the same one-line "File too large" report.
    for (const char* trap : {"trap '' XFSZ; ", ""}) {
        expect_one_line(shell(std::string(trap) + "ulimit -f 100; " + pack + limited.string()), 1,
                        "cannot write " + limited.string() + ": File too large", std::string("ulimit -f, ") + trap);
        // The directory stays empty: whatever was written up to the limit is gone.
        EXPECT_TRUE(fs::is_empty(limited.parent_path())) << trap;
    }

    // A hang-up while the output waits on a pipe that no one drains (a reader holds
    // it open without reading): the tool stops with one line rather than dying
    // or waiting. The signal is sent once the tool catches it (SigCgt's bit 0),
    // waited for a minute at most.
    const fs::path stuck = scratch.dir / "stuck";
    // The only reader will be sleep, which opens the FIFO and never reads, so pack's writes block
    // once the pipe is full.
    ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
    // Reads the SigCgt mask of process $a from /proc and tests its lowest bit, which is SIGHUP. It
    // is true once the tool has installed a handler.
    const std::string catches_hangup = "{ m=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$a/status); "
                                       "[ -n \"$m\" ] && [ $((0x$m & 1)) = 1 ]; }";
    // Polls every 0.1 s for up to about a minute, sends SIGHUP to the tool and takes its status.
    // It then kills the reader and exits with the tool's status.
    expect_one_line(shell("{ sleep 60 <" + stuck.string() + " & s=$!; " + pack + "- >" + stuck.string() +
                          " & a=$!; i=0; until " + catches_hangup + " || [ $i -gt 600 ]; do i=$((i+1)); "
                          "sleep 0.1; done; kill -HUP $a; wait $a; status=$?; kill $s; exit $status; }"),
                    1, "halvekin-archive: cannot write standard output: interrupted", "SIGHUP on a stuck pipe");
}

TEST(ArchiveFaults, SheetsOfOnePictureAndOfNothing)
{
    Scratch scratch;
    const fs::path png = scratch.dir / "loading.png";
    // A sheet made from a single bare picture.
    const Outcome o = shell("\"$T\" sheet " + (content / "loading.bmp").string() + " " + png.string());
    ASSERT_EQ(o.status, 0) << o.output;
    const std::vector<uint8_t> bytes = read_bytes(png);
    ASSERT_GT(bytes.size(), 24u);
    // Reads a big-endian 32-bit value. In a PNG, the IHDR width and height sit at bytes 16 and 20,
    // after the 8-byte signature and the chunk's length and type.
    auto be32 = [&](size_t at) { return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3]; };
    EXPECT_EQ(be32(16), 128u); // one cell wide
    EXPECT_EQ(be32(20), 140u); // one cell and its label high

    // Two zero bytes make an archive whose entry count is 0.
    write_bytes(scratch.dir / "empty.bin", {0, 0});
    const fs::path none = scratch.dir / "none.png";
    expect_one_line(shell("\"$T\" sheet " + (scratch.dir / "empty.bin").string() + " " + none.string()), 1,
                    "holds no pictures", "empty archive");
    // A refused sheet leaves no PNG behind.
    EXPECT_FALSE(fs::exists(none));
}

} // namespace
