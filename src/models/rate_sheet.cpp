/*
 * Writes a reference rate sheet and each of its currency rows as object members; a currency's
 * rates become an object keyed by column.
 */
#include "models/rate_sheet.hpp"

#include "models/writing.hpp"

namespace venra {

void write_fields(ObjectWriter& out, const CurrencyRate& rate) {
  out.put("currency", rate.currency).put("name", rate.name).put("unit", rate.unit).put("rates", rate.rates);
}

void write_fields(ObjectWriter& out, const ReferenceRateSheet& sheet) {
  out.put("date", sheet.date).put_if("publishedAt", sheet.publishedAt).put("columns", sheet.columns);
  out.put("currencies", sheet.currencies);
  // Left out when false.
  if (sheet.figuresMatchedByOrder) out.put("figuresMatchedByOrder", true);
}

}  // namespace venra
