// zorvel: the organizer's client. "zorvel" opens the main window; "zorvel -r"
// is the reporter, which the service starts to show due reminders.
#include "client/app/run_client.h"

int main(int argc, char** argv) { olm::ClientMain(argc, argv); }
