// PDFs.
#include "harness.hpp"

// Runs every input with the PDF formats, passwords and names.
VENRA_FUZZ_ENTRY_POINT(venra::fuzzing::kPdfFamily)
