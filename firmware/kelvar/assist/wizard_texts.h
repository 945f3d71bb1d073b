// Texts of the wizard that the service leaves to the board maker: the web
// addresses, the wording of the terms paragraphs between their fixed first
// lines, the progress line of the welcome screen and the footer lines whose
// wording is ours. docs/remote-assistance.md lists them.
#pragma once

namespace kelvar {

inline constexpr char kTermsAddress[] = "www.tarel.com/sorvani/terms";
inline constexpr char kPrivacyAddress[] = "www.tarel.com/privacy";
inline constexpr char kSupportAddress[] = "www.tarel.com/sorvani/support";
inline constexpr char kProxyExample[] = " proxy.example.com:9090";  // follows "Example:"

// Welcome screen, after F3: the computer is being made ready.
inline constexpr char kPreparingLine[] =
    "Preparing your computer for remote assistance. Please wait...";

// What F2 does on the directory screen.
inline constexpr char kDirectoryF2Text[] = "to enter a passcode";

// Screen 0 without providers: the line that names the support web address.
inline constexpr char kSupportLine[] = "   visit www.tarel.com/sorvani/support for other";

// The terms: four paragraphs of three lines each. The first line of each
// and the last line of the fourth are the service's own words.
inline constexpr const char* kTermsParagraphs[12] = {
    "   You have entered the Tarel(R) Sorvani Wizard, which is used to",
    "   connect this computer to a service provider of your choice. Tarel makes",
    "   no charge for the wizard itself, and none is made until a remote",
    "   service is initiated. You will be charged only by the service provider(s)",
    "   you choose, at the rates they agree with you. A service provider can",
    "   reach your computer only while you stay connected, and only for the",
    "   purposes of troubleshooting, repair and/or optimization. You agree to pay",
    "   the service provider directly for the services it performs. Tarel is",
    "   not a party to that agreement; please contact the service",
    "   provider for their specific terms. Tarel may collect statistical data about",
    "   the use of the wizard, without any personal data, until the remote",
    "   service is removed from your PC. By using the service, you agree to the",
};

}  // namespace kelvar
