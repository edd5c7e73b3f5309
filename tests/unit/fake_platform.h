// Files, folders and the console in memory, for the tests of run control and
// of the collection run. Its calls may come from several threads at once, as
// the system's may.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/stop.h"
#include "reading_helpers.h"
#include "system/platform.h"

namespace lyraskein {

class FakePlatform : public Platform {
 public:
  class Output : public OutputFile {
   public:
    Output(FakePlatform& platform, std::string path)
        : platform_(platform), path_(std::move(path)) {}
    void Write(std::string_view bytes) override {
      if (platform_.failWrites) {
        UnexpectedFailure(Failure::kCannotWriteOutput, path_ + ": No space left on device");
      }
      if (platform_.interruptAtWrite) platform_.interrupted = true;
      if (path_.empty()) {
        const std::lock_guard<std::mutex> lock(platform_.mutex_);
        platform_.out += bytes;
      } else {
        pending_ += bytes;
      }
    }
    void Commit() override {
      if (path_.empty()) return;
      const std::lock_guard<std::mutex> lock(platform_.mutex_);
      platform_.files[path_] = pending_;
      platform_.flushedTogether += flushed_ ? 1 : 0;
    }
    void Finish() override { finished_ = true; }
    bool finished_ = false;
    bool flushed_ = false;

   private:
    FakePlatform& platform_;
    std::string path_;
    std::string pending_;
  };

  bool IsExistingFile(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return files.count(Resolve(path)) != 0;
  }
  // The fake's files are all regular: none names a stream.
  bool IsRegularFile(const std::string& path) override { return IsExistingFile(path); }
  void ReadManyInputs() override { manyInputs = true; }
  InputBuffer MapInput(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++inputsRead;
    if (inputsRead == interruptAtRead) interrupted = true;
    const auto file = files.find(Resolve(path));
    if (file == files.end()) UnexpectedFailure(Failure::kCannotReadInput, path + ": No such file");
    return InputBuffer(file->second);
  }
  // With `streamPieces` set, every input is also offered as a stream that
  // gives that many bytes a read, as the system offers a large file.
  OpenedInput OpenInput(const std::string& path) override {
    OpenedInput opened;
    if (streamPieces == 0) {
      opened.whole = MapInput(path);
      return opened;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    opened.stream = std::make_unique<MemoryStream>(files.at(Resolve(path)), streamPieces);
    return opened;
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                           std::string& whyNot) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!path.empty() && Resolve(path) == Resolve(inputPath)) {
      whyNot = "it is the input file itself";
      return nullptr;
    }
    if (path.starts_with("missing/")) {
      whyNot = "No such file or directory";
      return nullptr;
    }
    if (readOnlyFolders.count(Parent(Resolve(path))) != 0) {
      whyNot = "Permission denied";
      return nullptr;
    }
    return std::make_unique<Output>(*this, path);
  }
  std::unique_ptr<TextConverter> OpenConverter(Encoding, Encoding) override { return nullptr; }
  bool ConsoleWantsUtf8() override { return utf8; }
  void WriteStdout(std::string_view bytes) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    out += bytes;
  }
  void WriteStderr(std::string_view bytes) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    err += bytes;
  }
  void FlushTogether(const std::vector<OutputFile*>& outputs) override {
    for (OutputFile* output : outputs) {
      auto* file = static_cast<Output*>(output);
      EXPECT_TRUE(file->finished_) << "flushed before it was finished";
      file->flushed_ = true;
    }
  }

  // A path's identity is that of where its links lead: its resolved path.
  PathInfo Inspect(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string resolved = Resolve(path);
    const auto identity = static_cast<std::uint64_t>(std::hash<std::string>{}(resolved));
    if (files.count(resolved) != 0) return {PathInfo::Kind::kFile, 1, identity};
    if (folders.count(resolved) != 0) return {PathInfo::Kind::kFolder, 1, identity};
    return {};
  }
  bool ListFolder(const std::string& path, std::vector<std::string>& names,
                  std::string& whyNot) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string folder = Resolve(path);
    if (unreadableFolders.count(folder) != 0) {
      whyNot = "Permission denied";
      return false;
    }
    // Listed backwards: the run must put them in order itself.
    std::vector<std::string> all;
    for (const auto* entries : {&files, &links}) {
      for (const auto& [entry, unused] : *entries) {
        if (Parent(entry) == folder) all.push_back(entry.substr(folder.size() + 1));
      }
    }
    for (const std::string& entry : folders) {
      if (Parent(entry) == folder) all.push_back(entry.substr(folder.size() + 1));
    }
    names.insert(names.end(), all.rbegin(), all.rend());
    return true;
  }
  bool MakeFolder(const std::string& path, std::string& whyNot) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string folder = Resolve(path);
    if (files.count(folder) != 0) {
      whyNot = "File exists";
      return false;
    }
    folders.insert(folder);
    return true;
  }
  std::string ReadStart(const std::string& path, std::size_t most) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto file = files.find(Resolve(path));
    return file == files.end() ? std::string() : file->second.substr(0, most);
  }
  unsigned ProcessorCount() override { return processors; }
  // Every write to an output fails, as on a full disk.
  bool failWrites = false;
  void CatchInterrupts() override { interruptsCaught = true; }
  bool Interrupted() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return interrupted;
  }
  int EndInterrupted() override { return 130; }
  bool StderrIsTerminal() override { return terminal; }
  int TerminalColumns() override { return 60; }

  // Folder paths are written without a trailing slash; `links` maps a link's
  // path to the path it leads to.
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::map<std::string, std::string> links;
  std::set<std::string> readOnlyFolders;
  std::set<std::string> unreadableFolders;
  std::string out, err;
  bool utf8 = false;
  std::size_t streamPieces = 0;
  unsigned processors = 2;
  bool terminal = false;
  bool interruptsCaught = false;
  bool interrupted = false;
  int interruptAtRead = 0;        // the interrupt comes with that input read (from 1)
  bool interruptAtWrite = false;  // the interrupt comes while a script is written
  int inputsRead = 0;
  bool manyInputs = false;  // told that many inputs will be read
  int flushedTogether = 0;  // scripts committed after a shared flush

 private:
  static std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  // `path` with each link on its way replaced by where it leads.
  std::string Resolve(std::string path) const {
    for (int depth = 0; depth < 40; ++depth) {
      bool changed = false;
      for (const auto& [link, target] : links) {
        if (path == link || path.starts_with(link + "/")) {
          path = target + path.substr(link.size());
          changed = true;
          break;
        }
      }
      if (!changed) break;
    }
    return path;
  }

  std::mutex mutex_;
};

}  // namespace lyraskein
