#include "models/rate_sheet.hpp"

#include "models/writing.hpp"

namespace venra {

JsonValue to_json(const CurrencyRate& rate) {
  ObjectWriter rates;
  for (const auto& [column, figure] : rate.rates) rates.put(column, figure);
  return ObjectWriter()
      .put("currency", rate.currency)
      .put("name", rate.name)
      .put("unit", rate.unit)
      .put("rates", rates.take())
      .take();
}

JsonValue reference_rate_sheet_to_json(const ReferenceRateSheet& sheet) {
  ObjectWriter w;
  w.put("date", sheet.date).put_if("publishedAt", sheet.publishedAt).put("columns", sheet.columns);
  w.put("currencies", sheet.currencies);
  if (sheet.figuresMatchedByOrder) w.put("figuresMatchedByOrder", true);
  return w.take();
}

}  // namespace venra
