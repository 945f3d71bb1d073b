#include "tools/cli/tool_cli.h"

#include <cstdio>

#include "kelvar/entry/build_settings.h"

namespace tool {

std::string VersionLine(const std::string& name) {
  std::string version = KELVAR_VERSION_TEXT;
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  return name + " " + version;
}

void AddVersionFlag(CLI::App& app, const std::string& name) {
  app.set_version_flag("--version", VersionLine(name), "print the version and exit");
}

std::optional<int> ParseCommandLine(CLI::App& app, const std::string& name, int argc, char** argv) {
  app.name(name);  // the usage line names the tool, not the path it was started by
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The help of the subcommand asked about ("kelvar-provision make --help").
    const CLI::App* asked = &app;
    while (!asked->get_subcommands().empty())
      asked = asked->get_subcommands().front();
    std::fputs(asked->help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", VersionLine(name).c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(name, std::string(e.what()) + " (try --help)");
  }
  return std::nullopt;
}

int UsageError(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
  return kUsageError;
}

}  // namespace tool
