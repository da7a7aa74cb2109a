#include "tools/tool_options.h"
