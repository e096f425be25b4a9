#pragma once

// ReportError and its message box are declared with the session log, which they write to.
#include "app/platform/session_log.h"
