#include "materials/ExportSettings.h"

TExportSettings* Global = nullptr;
