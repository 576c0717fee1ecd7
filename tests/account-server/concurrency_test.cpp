// Requests served at the same time on the server's pool threads share one store: concurrent
// registrations, logins and look-ups all succeed and never mix up accounts.

#include "ApiTestSupport.h"

#include <map>
#include <set>
#include <thread>

namespace orrin::accountserver::test {
namespace {

constexpr int kThreads = 4;
constexpr int kAccountsPerThread = 5;

class ConcurrencyTest : public AccountApiTest {};

// Registers visitors on its own connection and checks each one's record; the user ids it made.
std::vector<std::string> RegisterAndReadBack(const AccountServer& server, std::string& failure) {
  const auto client = VerifyingClient(server);
  std::vector<std::string> userIds;
  for (int i = 0; i < kAccountsPerThread; ++i) {
    const auto registered = PostForm(*client, "/account/visitor", EnvelopeFields());
    if (!registered) {
      failure = "no answer to /account/visitor";
      return userIds;
    }
    const Json::Value user = ParseJson(registered->body)["data"];
    const auto info = PostForm(*client, "/account/info", EnvelopeFields(),
                               {{"authorization", registered->get_header_value("authorization")}});
    if (!info || ParseJson(info->body)["data"]["user_id"] != user["user_id"]) {
      failure = "the token read another account's record";
      return userIds;
    }
    userIds.push_back(user["user_id"].asString());
  }
  return userIds;
}

TEST_F(ConcurrencyTest, ParallelRequestsKeepAccountsApart) {
  std::vector<std::vector<std::string>> userIds(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &userIds, &failures] { userIds[t] = RegisterAndReadBack(Server(), failures[t]); });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::string> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], "");
    EXPECT_EQ(userIds[t].size(), static_cast<size_t>(kAccountsPerThread));
    distinct.insert(userIds[t].begin(), userIds[t].end());
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kAccountsPerThread));
}

// Clients racing to register one name: the store's uniqueness decides, and every loser is told
// that the account exists, as a later request would be.
TEST_F(ConcurrencyTest, RacingRegistrationsOfOneNameHaveOneWinner) {
  constexpr int kRacers = 50;
  const std::string name = NewName();
  const std::string password = Encrypt(kTestPassword);
  std::vector<int> errnos(kRacers, -1);
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) {
    racers.emplace_back([i, &name, &password, &errnos] {
      const auto client = VerifyingClient(Server());
      FieldList fields = EnvelopeFields();
      fields.emplace_back("username", name);
      fields.emplace_back("password", password);
      const auto answer = PostForm(*client, "/account/register", fields);
      if (answer) errnos[static_cast<size_t>(i)] = ParseJson(answer->body)["errno"].asInt();
    });
  }
  for (auto& racer : racers) racer.join();

  std::map<int, int> counts;
  for (const int value : errnos) ++counts[value];
  EXPECT_EQ(counts, (std::map<int, int>{{0, 1}, {3200, kRacers - 1}}));
}

}  // namespace
}  // namespace orrin::accountserver::test
