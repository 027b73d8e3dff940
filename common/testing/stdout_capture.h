#pragma once
// The switch code prints its results to standard output; tests read them back whole.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

inline void Stdout_Capture_Begin()
{
	std::fflush(stdout);
	testing::internal::CaptureStdout();
}

inline std::string Stdout_Capture_End()
{
	std::fflush(stdout);
	return testing::internal::GetCapturedStdout();
}
