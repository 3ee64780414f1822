/*
 * Splits a multipart/form-data body into parts while it arrives in chunks of any size. feed
 * appends to a buffer and runs a state machine: preamble, after a delimiter, headers, body, then
 * after a delimiter again until the closing "--". Callbacks report each part's start, data and
 * end, and one returning false stops the reader for good. Only bytes that cannot be decided yet
 * stay buffered between calls.
 */
#include "Multipart.h"

#include <algorithm>
#include <cctype>

namespace standin {

namespace {

constexpr size_t kMaxHeaderBlock = 16 * 1024;

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char matters, since tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Value of `key` among the ";"-separated parameters of a header value.
bool paramOf(std::string_view value, std::string_view key, std::string *out) {
  size_t pos = 0;
  while (pos < value.size()) {
    size_t semi = pos;
    bool quoted = false;
    // A semicolon inside quotes does not end the item, so name="a;b" stays whole. Items without
    // "=", such as form-data, are skipped, and the first match wins. key must be lower-case.
    while (semi < value.size() && (quoted || value[semi] != ';')) {
      if (value[semi] == '"')
        quoted = !quoted;
      ++semi;
    }
    std::string_view item = trim(value.substr(pos, semi - pos));
    const size_t eq = item.find('=');
    if (eq != std::string_view::npos && lower(trim(item.substr(0, eq))) == key) {
      std::string_view v = trim(item.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
      *out = std::string(v);
      return true;
    }
    pos = semi + 1;
  }
  return false;
}

} // namespace

MultipartReader::MultipartReader(std::string boundary, PartBegin begin, PartData data, PartEnd end)
    : m_delimiter("\r\n--" + boundary), m_begin(std::move(begin)), m_data(std::move(data)),
      m_end(std::move(end)) {
  // The first delimiter has no CR LF in front of it; pretend it had.
  m_buf = "\r\n";
}

std::string MultipartReader::boundaryOf(std::string_view contentType) {
  const size_t semi = contentType.find(';');
  // An empty result means the body cannot be read as multipart. The test for a missing semicolon
  // also keeps semi + 1 below from wrapping to 0.
  if (lower(trim(contentType.substr(0, semi))) != "multipart/form-data" ||
      semi == std::string_view::npos)
    return {};
  std::string b;
  if (!paramOf(contentType.substr(semi + 1), "boundary", &b) || b.empty() || b.size() > 200)
    return {};
  return b;
}

// Returns false so that callers can record the error and leave in one statement.
bool MultipartReader::fail(std::string why) {
  m_state = State::Failed;
  m_error = std::move(why);
  return false;
}

bool MultipartReader::parseHeaders(std::string_view block) {
  PartHeaders part;
  size_t pos = 0;
  while (pos < block.size()) {
    size_t eol = block.find("\r\n", pos);
    if (eol == std::string_view::npos)
      eol = block.size();
    std::string_view line = block.substr(pos, eol - pos);
    // The last line has no CR LF in the block, so this steps past the end and stops the loop. A
    // repeated header replaces the earlier one.
    pos = eol + 2;
    if (line.empty())
      continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return fail("part header without a colon");
    part.headers[lower(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
  }
  const auto cd = part.headers.find("content-disposition");
  if (cd == part.headers.end())
    return fail("part without Content-Disposition");
  paramOf(cd->second, "name", &part.name);
  // Tells filename="" from no filename at all, which the text alone could not.
  part.hasFilename = paramOf(cd->second, "filename", &part.filename);
  if (auto ct = part.headers.find("content-type"); ct != part.headers.end())
    part.contentType = ct->second;
  if (m_begin && !m_begin(part))
    return fail("part refused");
  return true;
}

// True means no error so far, not that the message is complete; input after the closing delimiter
// is accepted and ignored.
bool MultipartReader::feed(const char *data, size_t size) {
  if (m_state == State::Failed)
    return false;
  if (m_state == State::Done)
    return true; // epilogue
  m_buf.append(data, size);
  for (;;) {
    switch (m_state) {
    case State::Preamble: {
      const size_t at = m_buf.find(m_delimiter);
      if (at == std::string::npos) {
        // Keeps a tail as long as the delimiter, so one split across two chunks is still found
        // while the preamble does not pile up.
        if (m_buf.size() > m_delimiter.size())
          m_buf.erase(0, m_buf.size() - m_delimiter.size());
        return true;
      }
      m_buf.erase(0, at + m_delimiter.size());
      m_state = State::AfterDelimiter;
      break;
    }
    case State::AfterDelimiter: {
      // Either "--" (the end) or optional blanks and CR LF (another part).
      if (m_buf.size() < 2)
        return true;
      if (m_buf.compare(0, 2, "--") == 0) {
        m_state = State::Done;
        m_buf.clear();
        return true;
      }
      const size_t eol = m_buf.find("\r\n");
      if (eol == std::string::npos) {
        if (m_buf.size() > 256)
          return fail("garbage after a delimiter");
        return true;
      }
      if (!trim(std::string_view(m_buf).substr(0, eol)).empty())
        return fail("garbage after a delimiter");
      m_buf.erase(0, eol + 2);
      m_state = State::Headers;
      break;
    }
    case State::Headers: {
      // Without this check the search below could take a blank line inside the body for the end of
      // the headers. A lone CR does not match yet and is tested again with the next chunk.
      if (m_buf.compare(0, 2, "\r\n") == 0) { // a part with no headers at all
        return fail("part without headers");
      }
      const size_t end = m_buf.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (m_buf.size() > kMaxHeaderBlock)
          return fail("part headers too long");
        return true;
      }
      if (!parseHeaders(std::string_view(m_buf).substr(0, end)))
        return false;
      m_buf.erase(0, end + 4);
      m_state = State::Body;
      break;
    }
    case State::Body: {
      const size_t at = m_buf.find(m_delimiter);
      if (at == std::string::npos) {
        // Everything but a possible delimiter start at the end is data.
        if (m_buf.size() >= m_delimiter.size()) {
          // Boundary "abc" makes a 7-byte delimiter: of 20 buffered bytes, 14 are passed on and 6
          // held back, as those may begin a delimiter. The view handed out is valid only during
          // the callback, because the bytes are erased next.
          const size_t safe = m_buf.size() - (m_delimiter.size() - 1);
          if (m_data && !m_data(std::string_view(m_buf).substr(0, safe)))
            return fail("part data refused");
          m_buf.erase(0, safe);
        }
        return true;
      }
      // An empty part has its delimiter at 0 and gets no data call, only begin and end.
      if (at > 0 && m_data && !m_data(std::string_view(m_buf).substr(0, at)))
        return fail("part data refused");
      if (m_end && !m_end())
        return fail("part end refused");
      m_buf.erase(0, at + m_delimiter.size());
      m_state = State::AfterDelimiter;
      break;
    }
    // Both states are left by a return before the loop comes round again, so these cases just
    // complete the switch.
    case State::Done:
    case State::Failed:
      return m_state == State::Done;
    }
  }
}

} // namespace standin
