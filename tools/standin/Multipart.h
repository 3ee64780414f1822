#pragma once

// Streaming multipart/form-data reader: body bytes go in as they arrive and
// come out as part headers and part data, so a large upload never sits in
// memory as a whole.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace standin {

struct PartHeaders {
  std::map<std::string, std::string> headers; // lower-case names
  std::string name;                           // from Content-Disposition
  std::string filename;
  bool hasFilename = false;
  std::string contentType;
};

class MultipartReader {
public:
  using PartBegin = std::function<bool(const PartHeaders &)>;
  using PartData = std::function<bool(std::string_view)>;
  using PartEnd = std::function<bool()>;

  MultipartReader(std::string boundary, PartBegin begin, PartData data, PartEnd end);

  // False on a malformed body or when a callback refused.
  bool feed(const char *data, size_t size);
  // True when the closing delimiter was seen.
  bool finished() const { return m_state == State::Done; }
  std::string error() const { return m_error; }

  // The boundary parameter of a multipart/form-data Content-Type; "" when none.
  static std::string boundaryOf(std::string_view contentType);

private:
  enum class State { Preamble, AfterDelimiter, Headers, Body, Done, Failed };
  bool fail(std::string why);
  bool parseHeaders(std::string_view block);

  std::string m_delimiter; // "\r\n--" + boundary
  PartBegin m_begin;
  PartData m_data;
  PartEnd m_end;
  State m_state = State::Preamble;
  std::string m_buf;
  std::string m_error;
};

} // namespace standin
