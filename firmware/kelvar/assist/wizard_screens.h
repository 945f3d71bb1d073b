// The fourteen screens of the wizard. Each clears the screen, sends its
// checkpoint code, draws its header elements and texts and waits for its
// keys; it returns a WizardResult and may set the screen, the return screen
// and the selected provider in gWizard.
#pragma once

namespace kelvar {

int ConnectionCheckScreen();      // 0
int WelcomeScreen();              // 1
int TermsScreen();                // 2
int SelectNewProviderScreen();    // 3
int PasscodeScreen();             // 4
int FindThroughTarelScreen();     // 5
int ConnectToProviderScreen();    // 6
int OptionsScreen();              // 7
int AboutToConnectScreen();       // 8
int ConnectedToProviderScreen();  // 9
int RemoveConfigurationScreen();  // 10
int TechnologyProvidersScreen();  // 11
int ConnectedToServiceScreen();   // 12
int ProxySettingsScreen();        // 13

// Starts a screen: clears it, sends its checkpoint (none when 0) and draws
// the header elements of `headerBits`.
void BeginScreen(unsigned checkpoint, unsigned headerBits);

}  // namespace kelvar
