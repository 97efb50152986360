#pragma once

// Google Test suites on real MIDI ports: one JACK server of the test program on the
// dummy driver, for all its tests. Link the test with libjack.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/JackServer.h"

namespace lyrane::test {

// Tests on real MIDI ports: one JACK server of the process on the dummy driver, started
// for the first of them and ended with the test program; skipped with the reason where
// it cannot start (no jackd).
class JackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Server().server) GTEST_SKIP() << "no JACK server for the tests: " << Server().why;
    }

public:
    // Whether this process has started the server of these tests.
    static bool ServerStarted() { return s_started; }

private:
    struct Started : ::testing::Environment {
        std::unique_ptr<JackServer> server;
        std::string why;
        void TearDown() override { server.reset(); }
    };
    static Started& Server() {
        static Started* started = [] {
            s_started = true;
            auto* environment = new Started;
            ::testing::AddGlobalTestEnvironment(environment);  // ends it after the last test
            auto server = JackServer::start("ports");
            if (server) {
                environment->server = std::move(*server);
            } else {
                environment->why = server.error();
            }
            return environment;
        }();
        return *started;
    }
    static inline bool s_started = false;
};

}  // namespace lyrane::test
