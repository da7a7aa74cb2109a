/*
 * Holds the start and stop tools' wording in constant tables, one per tool and mode, and hands out
 * the table for the requested mode. The getters return references to static data, so callers may
 * keep them and never free anything.
 */
#include "tools/tool_texts.h"

namespace olm {

namespace {

// Entries are matched to the StartToolTexts fields by position. As all the fields have the same
// type, swapped lines would still compile and print the wrong text. Line ends belong to the
// entries: the waiting texts carry "\r\n", while "started" has none.
const StartToolTexts kLocalStart = {
    "OLM Service Process already running.",
    "Starting OLM Service Process...\r\n\n",
    "OLM Service Process will not start!",
    "Error communicating with OLM Service Process!",
    "OLM Service Process started.",
    "OLM Service Process stopped.",
    "No OLM Service Process running.",
    "Waiting to start OLM Service Process...\r\n",
    "Waiting to stop OLM Service Process...\r\n",
    "Pausing while Zorvel software is unavailable...\r\n",
    "Zorvel software is unavailable!\r\n",
};

// Not a plain swap of the service's name: the pausing text says "Zorvel Net Server software" where
// the local one says "Zorvel software".
const StartToolTexts kNetworkStart = {
    "Zorvel Net Server already running.",
    "Starting Zorvel Net Server...\r\n\n",
    "Zorvel Net Server will not start!",
    "Error communicating with Zorvel Net Server!",
    "Zorvel Net Server started.",
    "Zorvel Net Server stopped.",
    "No Zorvel Net Server running.",
    "Waiting to start Zorvel Net Server...\r\n",
    "Waiting to stop Zorvel Net Server...\r\n",
    "Pausing while Zorvel Net Server software is unavailable...\r\n",
    "Zorvel Net Server software is unavailable!\r\n",
};

// The stop tool's error text names the local service in both modes.
const StopToolTexts kLocalStop = {
    "Stopping OLM Service Process...",
    "OLM Service Process stopped.",
    "No OLM Service Process running.",
    "Error communicating with OLM Service Process!",
    "OLM Service Process notified.",
    "OLM Service Process is still running!",
};

// Keep the order of the StopToolTexts fields here too.
const StopToolTexts kNetworkStop = {
    "Stopping Zorvel Net Server...",
    "Zorvel Net Server stopped.",
    "No Zorvel Net Server running.",
    "Error communicating with OLM Service Process!",
    "Zorvel Net Server notified.",
    "Zorvel Net Server is still running!",
};

}  // namespace

const StartToolTexts& GetStartToolTexts(bool network) { return network ? kNetworkStart : kLocalStart; }

const StopToolTexts& GetStopToolTexts(bool network) { return network ? kNetworkStop : kLocalStop; }

}  // namespace olm
