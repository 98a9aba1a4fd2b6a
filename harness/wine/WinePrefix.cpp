#include "harness/wine/WinePrefix.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "harness/x11/Xvfb.h"

namespace fs = std::filesystem;

namespace {

// Runs a program to its end; its output, or an exception naming it when it fails.
std::string RunToEnd(const std::vector<std::string>& Arguments, const TEnvironment& Environment,
                     std::chrono::seconds Timeout) {
  TProcess process(Arguments, Environment);
  const std::optional<int> status = process.Wait(Timeout);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
    throw std::runtime_error(Arguments[0] + " " + (Arguments.size() > 1 ? Arguments[1] : "") +
                             (status ? " failed: " : " did not end: ") + process.ErrorOutput());
  return process.ErrorOutput();
}

const char* const CopyMark = "-case-";

// Where Debian keeps Wine's own 64-bit loader, which its wine command does not prefer.
const char* const Wine64Loader = "/usr/lib/wine/wine64";

// The width a prefix's registry was written for: its "#arch=" line.
std::string ArchOf(const std::string& Folder) {
  std::ifstream registry(fs::path(Folder) / "system.reg");
  std::string line;
  while (std::getline(registry, line))
    if (line.rfind("#arch=", 0) == 0) return line.substr(6);
  return "";
}

}  // namespace

TEnvironment TWinePrefix::Environment(const std::string& DisplayName) const {
  const std::optional<std::string> arch =
      FArch.empty() ? std::nullopt : std::optional<std::string>(FArch);
  return {{"DISPLAY", DisplayName}, {"WAYLAND_DISPLAY", std::nullopt},
          {"WINEPREFIX", FFolder},  {"WINEARCH", arch},
          {"WINEDEBUG", "-all"},    {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

// Debian's wine command takes the 32-bit loader whenever wine32 is installed, and that loader
// starts a 64-bit program behind start.exe, in a process of its own: the process started would
// not be the program's, and its memory, processor time and status would not be the program's
// either. A 64-bit prefix's programs are started by the 64-bit loader itself.
std::string TWinePrefix::Loader() const {
  const std::string arch = FArch.empty() ? ArchOf(FFolder) : FArch;
  if (arch == "win64" && fs::exists(Wine64Loader)) return Wine64Loader;
  return RequiredProgram("wine");
}

std::unique_ptr<TProcess> TWinePrefix::Start(const std::vector<std::string>& Arguments,
                                             const std::string& DisplayName) const {
  std::vector<std::string> command{Loader()};
  command.insert(command.end(), Arguments.begin(), Arguments.end());
  return std::make_unique<TProcess>(command, Environment(DisplayName));
}

std::string TWinePrefix::Run(const std::vector<std::string>& Arguments,
                             const std::string& DisplayName, std::chrono::seconds Timeout) const {
  std::vector<std::string> command{Loader()};
  command.insert(command.end(), Arguments.begin(), Arguments.end());
  return RunToEnd(command, Environment(DisplayName), Timeout);
}

void TWinePrefix::SetUserValue(const std::string& Key, const std::string& Name,
                               const std::string& Type, const std::string& Value,
                               const std::string& DisplayName) const {
  Run({"reg", "add", "HKCU\\" + Key, "/v", Name, "/t", Type, "/d", Value, "/f"}, DisplayName);
}

void TWinePrefix::StartServer(const std::string& DisplayName) const {
  RunToEnd({RequiredProgram("wineserver"), "-p"}, Environment(DisplayName),
           std::chrono::seconds(30));
  Run({"cmd", "/c", "exit"}, DisplayName);
}

void TWinePrefix::StopServer() const {
  const TEnvironment environment = Environment("");
  TProcess kill({RequiredProgram("wineserver"), "-k"}, environment);
  kill.Wait(std::chrono::seconds(30));
  TProcess wait({RequiredProgram("wineserver"), "-w"}, environment);
  wait.Wait(std::chrono::seconds(30));
}

void TWinePrefix::Make(const std::string& Folder, const std::string& Arch) {
  if (fs::exists(Folder)) throw std::runtime_error(Folder + " exists already");
  fs::create_directories(Folder);
  TWinePrefix prefix(fs::absolute(Folder).string(), false, Arch);
  // Wine's services must meet a display when they start, or windows opened later fail.
  TXvfb server(1024, 768);
  RunToEnd({RequiredProgram("wineboot"), "-i"}, prefix.Environment(server.Display()),
           std::chrono::seconds(180));
  const fs::path fonts = fs::path(prefix.FFolder) / "drive_c/windows/Fonts";
  fs::create_directories(fonts);
  for (const fs::directory_entry& font : fs::directory_iterator("/usr/share/wine/fonts"))
    fs::copy_file(font.path(), fonts / font.path().filename(),
                  fs::copy_options::overwrite_existing);
  prefix.SetUserValue("Software\\Wine\\X11 Driver", "Managed", "REG_SZ", "N", server.Display());
  // Waiting for the server to end on its own writes the registry out before the copies read it.
  RunToEnd({RequiredProgram("wineserver"), "-w"}, prefix.Environment(""), std::chrono::seconds(60));
}

void TWinePrefix::Remove(const std::string& Folder) {
  const fs::path folder = fs::absolute(Folder);
  std::vector<fs::path> prefixes{folder};
  if (fs::exists(folder.parent_path()))
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path()))
      if (entry.path().filename().string().rfind(folder.filename().string() + CopyMark, 0) == 0)
        prefixes.push_back(entry.path());
  for (const fs::path& path : prefixes) {
    if (fs::exists(path / "system.reg")) TWinePrefix(path.string(), false).StopServer();
    fs::remove_all(path);
  }
}

std::unique_ptr<TWinePrefix> TWinePrefix::Fresh(const std::string& Folder,
                                                const std::string& Arch) {
  Make(Folder, Arch);
  return std::unique_ptr<TWinePrefix>(new TWinePrefix(fs::absolute(Folder).string(), true));
}

std::unique_ptr<TWinePrefix> TWinePrefix::CopyOf(const std::string& Folder) {
  const fs::path from = fs::absolute(Folder);
  if (!fs::exists(from / "system.reg")) throw std::runtime_error(Folder + " holds no Wine prefix");
  std::string pattern = from.string() + CopyMark + "XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed beside " + Folder);
  const fs::path to = pattern;
  std::unique_ptr<TWinePrefix> copy(new TWinePrefix(to.string(), true));
  const fs::path drive = from / "drive_c";
  for (auto entry = fs::recursive_directory_iterator(from);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path target = to / entry->path().lexically_relative(from);
    const bool underDrive = entry->path().string().rfind(drive.string() + "/", 0) == 0;
    if (entry->is_symlink())
      fs::copy_symlink(entry->path(), target);
    else if (entry->is_directory())
      fs::create_directory(target);
    else if (underDrive)
      fs::create_hard_link(entry->path(), target);
    else
      fs::copy_file(entry->path(), target);
  }
  return copy;
}

TWinePrefix::~TWinePrefix() {
  if (!FOwned) return;
  StopServer();
  std::error_code ignored;
  fs::remove_all(FFolder, ignored);
}
