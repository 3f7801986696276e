// qpdf's headers, included the one way: the macro opts out of its old smart
// pointer, which it otherwise warns about in every file.
#pragma once

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

// clang 14 in C++20 mode rejects qpdf's JSON header (a class holding a vector
// of itself while still incomplete, whose destructor C++20 makes constexpr).
// Nothing here uses qpdf's JSON; the object handle's header names the class
// only in declarations, so a declaration stands in for the header.
#if defined(__clang__) && !defined(JSON_HH)
#define JSON_HH
class JSON;
#endif

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
