#!/usr/bin/env bash
# screenshots.sh [KELVAR-SIM]: rewrites the PNG screenshots of
# docs/remote-assistance.md. Each is the screen on which a wizard scenario
# case's key script, cut after the line that waits for that screen, stops.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
sim="${1:-$root/build/host/tools/kelvar-sim/kelvar-sim}"
cases="$root/tests/scenarios/cases"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# shot PNG CASE TEXT: the screen of CASE once "expect TEXT" is met.
shot() {
  local png="$1" case="$2" text="$3"
  local line
  line="$(grep -nF -- "expect \"$text\"" "$cases/$case.keys" | head -n 1 | cut -d: -f1)"
  [ -n "$line" ] || { echo "$case.keys has no expect \"$text\"" >&2; exit 1; }
  head -n "$line" "$cases/$case.keys" >"$tmp/script.keys"
  # The run stops at the next key wait with the script used up (exit 3).
  "$sim" --batch --no-sync --scenario "$cases/$case.json" --script "$tmp/script.keys" \
    --png "$here/$png" >/dev/null 2>&1 || true
  echo "$png"
}

shot 00-connection-problem.png wizard-connection-problem "Tarel(R) Sorvani Wizard cannot connect to the internet."
shot 01-welcome.png wizard-first-registration "Welcome to the Tarel(R) Sorvani Technology"
shot 02-terms.png wizard-first-registration "Terms and conditions"
shot 03-select-new-provider.png wizard-directory-pages "0) other available providers..."
shot 04-passcode.png wizard-first-registration "Please type the passcode provided by your service provider."
shot 05-find-through-tarel.png wizard-passcode "Tarel Referral Line"
shot 06-connect-to-provider.png wizard-technology-providers "Connect to a service provider"
shot 07-options.png wizard-connection-problem "2.   Remove configuration settings"
shot 07-environment.png wizard-environment "The current Environment is: Production"
shot 08-about-to-connect.png wizard-first-registration "You are about to connect to Northwind Support"
shot 09-connected-to-provider.png wizard-first-registration "You are connected to  Northwind Support"
shot 10-remove-configuration.png wizard-remove-configuration "Press Y to continue, N to cancel."
shot 11-technology-providers.png wizard-technology-providers "Please call one of your service providers to receive technical assistance."
shot 12-connected-to-service.png wizard-session-no-provider "Tarel Sorvanity Service."
shot 13-proxy-settings.png wizard-connection-problem "Proxy Server Settings"
shot 14-error.png wizard-wrong-passcode "Tarel(R) Remote Assistance Wizard has encountered an error. Please try again."
