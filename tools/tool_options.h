// Command-line options shared by the start and stop tools.
#pragma once
namespace olm {}
