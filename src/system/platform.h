// The one layer between the program and the operating system: files, folders,
// the console and the process. The conversion logic sees only this interface, so tests can run it
// in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/input.h"
#include "base/script_sink.h"
#include "base/text_converter.h"

namespace lyraskein {

// An output being written. The script only replaces the target once
// Commit() returns; an output destroyed before that leaves the target as it was.
class OutputFile : public ScriptSink {
 public:
  virtual void Commit() = 0;
  // Ends the writing and starts the script on its way to the disk without
  // waiting for it; Commit then waits and gives it its name. Outputs
  // finished one after another and committed together share the disk's
  // wait (a run over many songs). No write may follow.
  virtual void Finish() = 0;
};

// An input as Platform::OpenInput opened it: `stream` set, or else `whole`.
struct OpenedInput {
  std::unique_ptr<InputStream> stream;
  InputBuffer whole;
};

// What a path names, symbolic links followed. The same device and index:
// the same file, whatever name or link reached it.
struct PathInfo {
  enum class Kind { kMissing, kFile, kFolder, kOther };
  Kind kind = Kind::kMissing;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

// The system layer, one role at a time; a caller takes the role it uses.
// The calls may come from several threads at once (a run over many songs),
// except ConsoleWantsUtf8 and the interrupt's, which the run's own thread
// makes. Every call is pure: each system states its own choices.

// Songs read: held whole or as a stream, and the first bytes of a file.
class PlatformInputs {
 public:
  virtual ~PlatformInputs() = default;
  // The input as the run holds it, whole: where the system can, a regular
  // file mapped rather than copied; else its bytes read. A failure to read
  // ends the run (unexpected).
  virtual InputBuffer MapInput(const std::string& path) = 0;
  // Many inputs will be read, several at once: from now on MapInput holds
  // each as suits that.
  virtual void ReadManyInputs() = 0;
  // The input, opened once (a named pipe gives its bytes to one open): a
  // large regular file as a stream, for a reader that goes through it in
  // order, where the system streams; anything else held whole, as MapInput
  // holds it.
  virtual OpenedInput OpenInput(const std::string& path) = 0;
  // Up to `most` first bytes of `path` when it is an existing regular file
  // that can be read; empty otherwise (a device or a FIFO is never read).
  virtual std::string ReadStart(const std::string& path, std::size_t most) = 0;
};

// Scripts written.
class PlatformOutputs {
 public:
  virtual ~PlatformOutputs() = default;
  // Creates the output (an empty path means standard output); nullptr when it
  // can't be created or would be the input itself, with `whyNot` set to the
  // reason in English (the system's own words where it gave one).
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                                   const std::string& inputPath,
                                                   std::string& whyNot) = 0;
  // Takes the Finish()ed `outputs` to the disk with one wait shared by all,
  // so that their Commit waits no more. Where the system can't, it does
  // nothing and each Commit flushes its own.
  virtual void FlushTogether(const std::vector<OutputFile*>& outputs) = 0;
};

// What paths name, and the names in folders.
class PlatformFolders {
 public:
  virtual ~PlatformFolders() = default;
  // True for an existing path that is not a directory (links judged by their target).
  virtual bool IsExistingFile(const std::string& path) = 0;
  // True for a regular file (links judged by their target) that a file can
  // be written beside: not a pipe, a device or a folder, nor a name of an
  // open stream such as /dev/stdin, whatever it leads to.
  virtual bool IsRegularFile(const std::string& path) = 0;
  // What `path` is; kMissing also for a path that can't be looked at.
  virtual PathInfo Inspect(const std::string& path) = 0;
  // The names in folder `path`, in no order, without "." and ".."; false,
  // with `whyNot` in English, when it can't be read.
  virtual bool ListFolder(const std::string& path, std::vector<std::string>& names,
                          std::string& whyNot) = 0;
  // Makes folder `path`, whose parent must exist; true too where it is a
  // folder already. False, with `whyNot` in English, where it can't be made.
  virtual bool MakeFolder(const std::string& path, std::string& whyNot) = 0;
};

// The console the run's messages go to, and the character sets the system
// converts between (which the console's set is one of).
class PlatformConsole {
 public:
  virtual ~PlatformConsole() = default;
  // True when the console shows text as UTF-8; otherwise it is taken to show
  // Shift_JIS. Only answers the question: run control picks the bytes.
  virtual bool ConsoleWantsUtf8() = 0;
  virtual void WriteStdout(std::string_view bytes) = 0;
  virtual void WriteStderr(std::string_view bytes) = 0;
  // True when standard error is a terminal, and its width in columns.
  virtual bool StderrIsTerminal() = 0;
  virtual int TerminalColumns() = 0;
  // The system's converter from one character set to another; nullptr when
  // it has none for the pair.
  virtual std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to) = 0;
};

// The process: its processors and its interrupts.
class PlatformProcess {
 public:
  virtual ~PlatformProcess() = default;
  // How many processors the process may run on; at least 1.
  virtual unsigned ProcessorCount() = 0;
  // From now on an interrupt (Ctrl-C, SIGTERM) ends nothing by itself; it
  // only makes Interrupted() true, so the run can stop and clean up.
  virtual void CatchInterrupts() = 0;
  virtual bool Interrupted() = 0;
  // Ends the process as the interrupt would have ended it, when the system
  // can; otherwise returns the status to end with.
  virtual int EndInterrupted() = 0;
};

// The whole system, every role in one: what a run is handed.
class Platform : public PlatformInputs,
                 public PlatformOutputs,
                 public PlatformFolders,
                 public PlatformConsole,
                 public PlatformProcess {};

// The real operating system. Also readies the process for it, once, before
// the run: on POSIX systems a closed standard output or error is held so no
// file takes its place, a closed pipe makes a write fail instead of ending
// the process, and so does a file-size limit; on Windows a failing disk is
// reported instead of shown in a box.
std::unique_ptr<Platform> MakeSystemPlatform();

}  // namespace lyraskein
