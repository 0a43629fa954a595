// A small JSON writer for the records written beside the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// The text as a JSON string, quotes included; control characters, quotes
// and backslashes escaped, bytes that are not UTF-8 written as U+FFFD.
std::string jsonstring(std::string_view text);

// Builds one object, a member at a time, one member a line.
class JsonObject {
  public:
    JsonObject& raw(std::string_view key, std::string_view json);
    JsonObject& text(std::string_view key, std::string_view value) { return raw(key, jsonstring(value)); }
    JsonObject& number(std::string_view key, int64_t value) { return raw(key, std::to_string(value)); }
    JsonObject& number(std::string_view key, double value);
    JsonObject& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonObject& strings(std::string_view key, const std::vector<std::string>& values);
    // The object; indent is the depth it stands at.
    std::string str(int indent = 0) const;

  private:
    std::vector<std::pair<std::string, std::string>> members_;
};

}  // namespace quorl
