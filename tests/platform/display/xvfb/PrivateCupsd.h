#pragma once
// A printer of the test's own: a cupsd answering on a socket in a folder of
// the build, with one queue (PostScript unless its PPD says otherwise) whose
// device is a file there, and more such queues on request.
// Google Test before the X headers the server brings, whose macros clash with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/platform/display/xvfb/XvfbServer.h"

namespace private_cupsd {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PostScript printer of Letter sheets, the whole sheet printable.
inline constexpr const char* kGenericPostScriptPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"GENERIC.PPD\"\n*Manufacturer: \"Generic\"\n"
    "*Product: \"(Generic PostScript)\"\n*ModelName: \"Generic PostScript\"\n*ShortNickName: \"Generic PostScript\"\n"
    "*NickName: \"Generic PostScript\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: Letter\n*PageSize Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: Letter\n*PageRegion Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n*DefaultImageableArea: Letter\n*ImageableArea Letter: \"0 0 612 792\"\n"
    "*DefaultPaperDimension: Letter\n*PaperDimension Letter: \"612 792\"\n";

// A printer whose driver takes one-bit black raster pages at 150 dpi
// (its default colour model says one bit of black), of Letter sheets.
inline constexpr const char* kOneBitRasterPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"BLACK.PPD\"\n*Manufacturer: \"Test\"\n"
    "*Product: \"(Black Raster)\"\n*ModelName: \"Black Raster\"\n*ShortNickName: \"Black Raster\"\n"
    "*NickName: \"Black Raster\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n*cupsVersion: 2.4\n*cupsModelNumber: 0\n*cupsManualCopies: True\n"
    "*cupsFilter: \"application/vnd.cups-raster 0 -\"\n"
    "*OpenUI *ColorModel/Output Mode: PickOne\n*OrderDependency: 10 AnySetup *ColorModel\n"
    "*DefaultColorModel: Black\n"
    "*ColorModel Black/Black and White: \"<</cupsColorOrder 0/cupsColorSpace 3/cupsBitsPerColor 1>>setpagedevice\"\n"
    "*CloseUI: *ColorModel\n"
    "*OpenUI *Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n*DefaultResolution: 150dpi\n"
    "*Resolution 150dpi: \"<</HWResolution[150 150]>>setpagedevice\"\n*CloseUI: *Resolution\n"
    "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: Letter\n*PageSize Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: Letter\n*PageRegion Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n*DefaultImageableArea: Letter\n*ImageableArea Letter: \"18 18 594 774\"\n"
    "*DefaultPaperDimension: Letter\n*PaperDimension Letter: \"612 792\"\n";

// A cupsd of the test's own, answering on a socket in its folder, with one
// queue that writes what it is sent (through pstops) into a file.
class PrivateCupsd {
 public:
  // The queue's description is the PPD text given (a generic PostScript
  // printer by default).
  explicit PrivateCupsd(const fs::path& folder, const std::string& ppd = kGenericPostScriptPpd,
                        const std::string& queue = "LumiQueue")
      : folder_(folder) {
    for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/filter/pstops"}) {
      if (access(tool, X_OK) != 0) {
        reason_ = std::string(tool) + " is missing (devtools/install-deps installs it)";
        return;
      }
    }
    fs::remove_all(folder_);
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "out"}) fs::create_directories(folder_ / sub);
    // The queue's file is written by the spooler's user.
    chmod((folder_ / "out").c_str(), 01777);
    socket_ = (folder_ / "cups.sock").string();
    std::ofstream(folder_ / "conf/cupsd.conf") << "Listen " << socket_ << "\nLogLevel warn\nWebInterface No\n"
                                               << "Browsing No\n<Location />\n  Order allow,deny\n  Allow all\n"
                                               << "</Location>\n<Policy default>\n  <Limit All>\n"
                                               << "    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(folder_ / "conf/cups-files.conf")
        << "FileDevice Yes\nServerRoot " << (folder_ / "conf").string() << "\nRequestRoot "
        << (folder_ / "spool").string() << "\nTempDir " << (folder_ / "spool").string() << "\nCacheDir "
        << (folder_ / "cache").string() << "\nStateDir " << (folder_ / "state").string() << "\nErrorLog "
        << (folder_ / "log/error_log").string() << "\nAccessLog " << (folder_ / "log/access_log").string()
        << "\nPageLog " << (folder_ / "log/page_log").string() << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    const std::string command = "exec /usr/sbin/cupsd -f -c '" + (folder_ / "conf/cupsd.conf").string() + "' -s '" +
                                (folder_ / "conf/cups-files.conf").string() + "' >'" +
                                (folder_ / "log/cupsd.out").string() + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = 0;
      reason_ = "cupsd could not be started";
      return;
    }
    // lpstat answers 0 either way: it is the text that says whether cupsd runs.
    if (!WaitFor([&] { return Cups("/usr/bin/lpstat -r 2>/dev/null | grep -qx 'scheduler is running'") == 0; },
                 std::chrono::seconds(20))) {
      reason_ = "cupsd did not answer on " + socket_ + ": " + ReadAll(folder_ / "log/cupsd.out") +
                ReadAll(folder_ / "log/error_log");
      return;
    }
    // The queue's description is written here: a driver named by URI
    // needs cups-driverd, which only the whole cups package brings.
    std::ofstream(folder_ / "conf/queue.ppd") << ppd;
    const std::string add = "/usr/sbin/lpadmin -p " + queue + " -E -v 'file://" + Output().string() + "' -P '" +
                            (folder_ / "conf/queue.ppd").string() + "' >'" + (folder_ / "log/lpadmin.out").string() +
                            "' 2>&1";
    if (!WaitFor([&] { return Cups(add) == 0; }, std::chrono::seconds(20)) || Cups("/usr/sbin/lpadmin -d " + queue) != 0) {
      reason_ = "lpadmin could not add the file queue: " + ReadAll(folder_ / "log/lpadmin.out") +
                ReadAll(folder_ / "log/error_log");
      return;
    }
    ready_ = true;
  }
  ~PrivateCupsd() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Ready() const { return ready_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Socket() const { return socket_; }
  fs::path Output() const { return folder_ / "out" / "job.ps"; }
  fs::path ErrorLog() const { return folder_ / "log" / "error_log"; }
  // Another queue of the same cupsd, described by the PPD given, whose
  // device is a file of its own (QueueOutput).
  bool AddQueue(const std::string& queue, const std::string& ppd) {
    const fs::path description = folder_ / "conf" / (queue + ".ppd");
    std::ofstream(description) << ppd;
    return Cups("/usr/sbin/lpadmin -p " + queue + " -E -v 'file://" + QueueOutput(queue).string() + "' -P '" +
                description.string() + "' >>'" + (folder_ / "log/lpadmin.out").string() + "' 2>&1") == 0;
  }
  fs::path QueueOutput(const std::string& queue) const { return folder_ / "out" / (queue + ".job"); }
  int Cups(const std::string& command) const { return std::system(("CUPS_SERVER='" + socket_ + "' " + command).c_str()); }

 private:
  fs::path folder_;
  std::string socket_;
  std::string reason_;
  pid_t pid_ = 0;
  bool ready_ = false;
};

}  // namespace private_cupsd
