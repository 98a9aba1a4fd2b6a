#pragma once

// The library's forms: the form with its controls, and the application that makes forms from
// their descriptions and runs the message loop.
#include "platform/Application.h"
#include "platform/Form.h"
