#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"

// A Wine prefix, 64-bit or 32-bit, in a folder of its own, with its own Wine server. Wine keys its
// server by the prefix folder, so a copy of a prefix is a second, independent Windows: its
// registry, its services and the X display they talk to are its own. The end-to-end cases each run
// in a copy of one prefix made per test run, which lets them run in parallel, each in its own Xvfb.
class TWinePrefix {
 public:
  // Makes a fresh prefix in Folder, which must not exist, under an X server of its own: Wine's
  // fonts in its Fonts folder, so that captions and caption buttons draw as on Windows, and
  // unmanaged top-level windows, so that Wine draws their frames itself and the X window is the
  // whole window at its own position. Takes a little under half a minute.
  // Arch is Wine's name for the prefix's width: win64, or win32 for 32-bit programs only.
  static void Make(const std::string& Folder, const std::string& Arch = "win64");
  // Stops the servers of the prefix in Folder and of every copy of it left behind, and
  // removes them all.
  static void Remove(const std::string& Folder);

  // A fresh prefix made in Folder as Make makes it, removed with the object.
  static std::unique_ptr<TWinePrefix> Fresh(const std::string& Folder,
                                            const std::string& Arch = "win64");
  // A copy of the prefix made in Folder, in a new folder beside it, removed with the object.
  // Files under drive_c are hard links (nothing writes to them in place); the registry and the
  // rest are real copies, because the copy's own server rewrites them.
  static std::unique_ptr<TWinePrefix> CopyOf(const std::string& Folder);

  TWinePrefix(const TWinePrefix&) = delete;
  TWinePrefix& operator=(const TWinePrefix&) = delete;
  ~TWinePrefix();

  const std::string& Folder() const { return FFolder; }
  // What a Wine program in this prefix is started with: this X display and quiet Wine, with no
  // offer to install its .NET and HTML runtimes. An existing prefix knows its own width.
  TEnvironment Environment(const std::string& DisplayName) const;

  // Starts `wine Arguments...` in this prefix, in the process returned.
  std::unique_ptr<TProcess> Start(const std::vector<std::string>& Arguments,
                                  const std::string& DisplayName) const;
  // Runs `wine Arguments...` to its end and returns its output; throws when it fails.
  std::string Run(const std::vector<std::string>& Arguments, const std::string& DisplayName,
                  std::chrono::seconds Timeout = std::chrono::seconds(120)) const;
  // Sets a registry value of the current user, e.g. ("Control Panel\\Desktop", "LogPixels",
  // "REG_DWORD", "192"). Values read when Wine starts need a fresh server: StopServer first.
  void SetUserValue(const std::string& Key, const std::string& Name, const std::string& Type,
                    const std::string& Value, const std::string& DisplayName) const;

  // Starts the prefix's server so that it stays up between programs, and Wine's own services
  // with it, on this display, so that the first program to measure or test does not pay for
  // them (and does not hand them its output to hold open).
  void StartServer(const std::string& DisplayName) const;
  // Stops the server and every Wine program of this prefix, and waits until they are gone.
  void StopServer() const;

 private:
  // The loader that runs a program of the prefix's width in its own process.
  std::string Loader() const;

  TWinePrefix(std::string Folder, bool Owned, std::string Arch = "")
      : FFolder(std::move(Folder)), FOwned(Owned), FArch(std::move(Arch)) {}

  std::string FFolder;
  bool FOwned;
  // Only while the prefix is made.
  std::string FArch;
};
