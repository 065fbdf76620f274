/*
 * Declares the LogRender category under which the renderer logs its warnings.
 */
#pragma once

#include "Core/Log.h"

DECLARE_LOG_CATEGORY_EXTERN(LogRender, Log, All);
