// The request/answer envelope: recording (fields in body order, headers in arrival order), the
// common-field check, and the answers of /sdk/init, /account/negotiate and the statistics sink.

#include "OpenSslOwners.h"
#include "ServerTestSupport.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>

namespace orrin::accountserver::test {
namespace {

// The buffer holds size/4*3 bytes, the most EVP_DecodeBlock can write. The result is empty when
// the input is not valid Base64.
std::string Base64Decode(const std::string& text) {
  std::string decoded(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return {};
  // EVP_DecodeBlock counts the padding as zero bytes.
  const size_t padding =
      static_cast<size_t>(std::count(text.end() - std::min<size_t>(2, text.size()), text.end(), '='));
  decoded.resize(static_cast<size_t>(length) - padding);
  return decoded;
}

class EnvelopeTest : public SharedServerTest {};

// The extra fields are added out of alphabetical order to show that the recorded list is the body
// order, not a sorted one. The single recorded request depends on the shared server starting each
// test with an empty record.
TEST_F(EnvelopeTest, RecordsFormFieldsInBodyOrder) {
  FieldList fields = EnvelopeFields();
  fields.emplace_back("zeta", "last but one");
  fields.emplace_back("alpha", "last");
  const auto result = PostForm(Client(), "/sdk/init", fields);
  ASSERT_TRUE(result);

  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/sdk/init");
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].formFields, fields);
}

// The request is written by hand so that the names' case and order are fixed. Lower-case and
// capitalised names must come back exactly as sent and in the same order, and the query string is
// kept apart from the path.
TEST_F(EnvelopeTest, RecordsHeadersInArrivalOrderWithNamesAsSent) {
  const FieldList fields = EnvelopeFields();
  const std::string body = MultipartBody(fields, "orrin-boundary");
  const std::string request =
      "POST /sdk/init?x=1 HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\n"
      "zeta: last letter\r\n"
      "authorization: token-123\r\n"
      "Accept: */*\r\n"
      "Content-Type: multipart/form-data; boundary=orrin-boundary\r\n"
      "Content-Length: " +
      std::to_string(body.size()) +
      "\r\n"
      "Connection: close\r\n\r\n" +
      body;
  const RawExchange exchange = ExchangeRaw(Server().Port(), Server().CaFile(), request);
  ASSERT_TRUE(exchange.handshakeOk);

  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  const FieldList expectedHeaders = {{"Host", "127.0.0.1"},
                                     {"zeta", "last letter"},
                                     {"authorization", "token-123"},
                                     {"Accept", "*/*"},
                                     {"Content-Type", "multipart/form-data; boundary=orrin-boundary"},
                                     {"Content-Length", std::to_string(body.size())},
                                     {"Connection", "close"}};
  EXPECT_EQ(requests[0].headers, expectedHeaders);
  EXPECT_EQ(requests[0].query, "x=1");
  EXPECT_EQ(requests[0].formFields, fields);
}

// Each of the seven common fields is removed on its own. The error still travels as HTTP 200 with
// a JSON body, and only errno 1000 marks it; there is no data member.
TEST_F(EnvelopeTest, MissingCommonFieldGivesErrno1000WithoutData) {
  const FieldList complete = EnvelopeFields();
  for (const char* missing : {"os_type", "package_name", "game_id", "server_id", "region", "device_id", "platform"}) {
    SCOPED_TRACE(missing);
    FieldList fields = complete;
    std::erase_if(fields, [missing](const auto& field) { return field.first == missing; });
    const auto result = PostForm(Client(), "/sdk/init", fields);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    const Json::Value answer = ParseJson(result->body);
    EXPECT_EQ(answer["errno"].asInt(), 1000);
    EXPECT_FALSE(answer.isMember("data"));
  }
}

// API paths take only POST, so a GET to one of them gets 405.
TEST_F(EnvelopeTest, ApiPathsAnswerOnlyPost) {
  const auto result = Client().Get("/sdk/init");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 405);
}

// An unknown path answers 404 but is still recorded like any other request.
TEST_F(EnvelopeTest, UnknownPathIsNotFoundAndStillRecorded) {
  const auto result = PostForm(Client(), "/no/such/path", EnvelopeFields());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
  ASSERT_EQ(Server().Requests().size(), 1u);
  EXPECT_EQ(Server().Requests()[0].path, "/no/such/path");
}

TEST_F(EnvelopeTest, SdkInitHandsOutTheStatisticsAddress) {
  const auto result = PostForm(Client(), "/sdk/init", EnvelopeFields());
  ASSERT_TRUE(result);
  const Json::Value answer = ParseJson(result->body);
  EXPECT_EQ(answer["errno"].asInt(), 0);
  EXPECT_EQ(answer["data"]["s_url"].asString(), Server().BaseUrl() + "/stats");
  EXPECT_EQ(Server().BaseUrl(), "https://127.0.0.1:" + std::to_string(Server().Port()));
}

TEST_F(EnvelopeTest, StatisticsSinkRecordsOnlyGets) {
  const auto hit = Client().Get("/stats?action=SDK_Init&actionMsg=Success");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->status, 200);
  EXPECT_EQ(hit->body, "ok");
  ASSERT_TRUE(PostForm(Client(), "/sdk/init", EnvelopeFields()));
  ASSERT_TRUE(Client().Post("/stats", "x", "text/plain"));

  // Only the GET counts as a statistics hit. The /sdk/init POST and the POST to /stats appear only
  // in Requests, which holds all three.
  const auto hits = Server().StatsHits();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].method, "GET");
  EXPECT_EQ(hits[0].path, "/stats");
  EXPECT_EQ(hits[0].query, "action=SDK_Init&actionMsg=Success");
  EXPECT_EQ(Server().Requests().size(), 3u);

  // ClearRecords empties both lists.
  Server().ClearRecords();
  EXPECT_TRUE(Server().StatsHits().empty());
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(EnvelopeTest, NegotiateHandsOutAnRsaPublicKeyAsBase64Pem) {
  const auto result = PostForm(Client(), "/account/negotiate", EnvelopeFields());
  ASSERT_TRUE(result);
  const Json::Value answer = ParseJson(result->body);
  ASSERT_EQ(answer["errno"].asInt(), 0);
  const std::string pubkey = answer["data"]["pubkey"].asString();
  // The key must come as one line of Base64 with no CR or LF, so that it fits in a JSON string.
  EXPECT_EQ(pubkey.find_first_of("\r\n"), std::string::npos);

  // Decoded, it must be PEM text that OpenSSL parses as a public key: RSA with 2048 bits.
  const std::string pem = Base64Decode(pubkey);
  EXPECT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u) << pem;
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  EvpPkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_is_a(key.get(), "RSA"), 1);
  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
}

}  // namespace
}  // namespace orrin::accountserver::test
