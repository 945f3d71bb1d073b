/*
 * Carries out the shared command-line behaviour of the tools. ParseCommandLine names the app,
 * gives it and its subcommands a formatter whose usage line includes the parent's name, and then
 * parses. It turns CLI11's help, version and parse-error exceptions into an exit status. A null
 * result means the tool should go on.
 */
#include "tools/cli/tool_cli.h"

#include <cstdio>
#include <memory>

#include "kelvar/state/build_settings.h"

namespace tool {

std::string VersionLine(const std::string& name) {
  std::string version = KELVAR_VERSION_TEXT;
  // A leading 'v' in the version text is dropped. An empty text leaves "NAME " with a trailing
  // space.
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  return name + " " + version;
}

void AddVersionFlag(CLI::App& app, const std::string& name) {
  app.set_version_flag("--version", VersionLine(name), "print the version and exit");
}

namespace {

// A subcommand's usage line names the program too ("kelvar-provision make").
class ToolFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // Only one parent level is added, so a usage line reads "tool sub", never a longer chain.
    if (app->get_parent() != nullptr) name = app->get_parent()->get_name() + " " + name;
    return CLI::Formatter::make_usage(app, name);
  }
};

}  // namespace

std::optional<int> ParseCommandLine(CLI::App& app, const std::string& name, int argc, char** argv) {
  app.name(name);  // the usage line names the tool, not the path it was started by
  const auto formatter = std::make_shared<ToolFormatter>();
  // One formatter is shared. Only subcommands that exist when this runs receive it, so subcommands
  // must be added before the call.
  app.formatter(formatter);
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
    sub->formatter(formatter);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The help of the subcommand asked about ("kelvar-provision make --help").
    const CLI::App* asked = &app;
    // The unfiltered get_subcommands() returns the subcommands used on the command line, so this
    // walks to the deepest one named before --help.
    while (!asked->get_subcommands().empty())
      asked = asked->get_subcommands().front();
    std::fputs(asked->help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    // CLI11 signals --version with this exception. The line is printed here so it looks the same
    // as VersionLine everywhere.
    std::printf("%s\n", VersionLine(name).c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    // Every other parse error becomes one line on standard error and status 2.
    return UsageError(name, std::string(e.what()) + " (try --help)");
  }
  return std::nullopt;
}

int UsageError(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
  return kUsageError;
}

}  // namespace tool
