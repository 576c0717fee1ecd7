/*
 * Builds the JSON envelope an endpoint answers with: the factories set the error number and
 * optional data, and Body writes them as compact JSON in which "errno" is always present.
 */
#include "ApiAnswer.h"

#include <json/writer.h>

namespace orrin::accountserver {

ApiAnswer ApiAnswer::Success(Json::Value data) {
  ApiAnswer answer;
  answer.data = std::move(data);
  return answer;
}

ApiAnswer ApiAnswer::Error(int errnoValue) {
  ApiAnswer answer;
  answer.errnoValue = errnoValue;
  return answer;
}

ApiAnswer ApiAnswer::Error(int errnoValue, Json::Value data) {
  ApiAnswer answer;
  answer.errnoValue = errnoValue;
  answer.data = std::move(data);
  return answer;
}

std::string ApiAnswer::Body() const {
  Json::Value root(Json::objectValue);
  root["errno"] = errnoValue;
  if (!data.isNull()) root["data"] = data;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, root);
}

}  // namespace orrin::accountserver
