#pragma once
// The update checker's registrations at start-up: its readers and writer of the installation
// GUID and the server list for the registry set-up, and its page of the preferences.
namespace updater {
void RegisterUpdaterServices();
}
