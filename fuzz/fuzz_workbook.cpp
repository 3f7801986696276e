// Workbooks: xls, xlsx, xlsb and ods.
#include "harness.hpp"

VENRA_FUZZ_ENTRY_POINT(venra::fuzzing::kWorkbookFamily)
