// Tab and "?" completion. The steps follow the console's established behaviour closely (where
// blanks go before and after a candidate, lists, "<Enter>"); small changes here show at once
// on every terminal, so keep them literal.

#include <algorithm>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_items.h"

namespace {

bool Contains(const std::vector<std::string> &list, const std::string &text)
{
	return std::find(list.begin(), list.end(), text) != list.end();
}

bool Ends_With_Blank(const std::string &text)
{
	return !text.empty() && text.back() == ' ';
}

// Removes the partial word at the end back to the previous blank or comma.
void Partial_Word_Remove(std::string &text)
{
	const std::size_t cut = text.find_last_of(" ,");
	text.erase(cut == std::string::npos ? 0 : cut + 1);
}

// Starts from the first string and shortens it against each one: "vtu_add" and "vtu_remove" leave
// "vtu_". Strings with nothing in common leave an empty result.
std::string Common_Prefix(const std::vector<std::string> &list)
{
	if (list.empty())
		return {};
	std::string common = list.front();
	for (const std::string &s : list) {
		std::size_t n = 0;
		while (n < common.size() && n < s.size() && common[n] == s[n])
			n++;
		common.resize(n);
	}
	return common;
}

} // namespace

// Returns whether the text is non-empty and new, even when add is false and the list stays
// unchanged. Candidates_Collect uses that to count words that remain without offering them.
bool Candidate_Add(std::vector<std::string> &candidates, const std::string &text, bool add)
{
	if (text.empty() || Contains(candidates, text))
		return false;
	if (add)
		candidates.push_back(text);
	return true;
}

// Needs at least one word and a command with at least as many items; Line_Complete checks both,
// and that the earlier words match. complete is written on every call, whereas in_list and
// list_done change only for list items and so carry over from one command to the next.
void Cli_t::Candidates_Collect(Cli_Command_Abstract_t &command, const std::vector<std::string> &words,
			       std::vector<std::string> &candidates, bool &complete, bool &in_list, bool &list_done)
{
	const std::size_t n = words.size();
	const std::string &last = words.back();
	// Cli_Comma_Split yields no empty part for a trailing comma, so "a," still matches as a full
	// list. This flag is what tells it from "a".
	const bool ends_comma = !last.empty() && last.back() == ',';
	Cli_Command_Item_Abstract_t *item = command.Items[n - 1];
	const bool full = item->Match(last);
	const bool part = item->Match_Prefix(last);
	auto *choice = dynamic_cast<Cli_Command_Item_Keyword_Limited_t *>(item);
	auto *list = dynamic_cast<Cli_Command_Item_Keyword_List_t *>(item);

	if (full) {
		if (list) {
			const std::vector<std::string> parts = Cli_Comma_Split(last);
			if (list->Words.empty()) {
				in_list = list_done = true;
			} else {
				int remaining = 0;
				// Words not yet listed are offered only after a comma. With Words a and b, "a,"
				// offers b, while "a" merely counts b as remaining, which leads to "," being
				// offered below.
				for (const std::string &v : list->Words)
					if (!Contains(parts, v) && Candidate_Add(candidates, v, ends_comma))
						remaining++;
				// Without a trailing comma, a listed word may also be the start of a longer one:
				// with eth1 and eth10, "eth1" offers eth10 beside the comma.
				for (const std::string &v : list->Words)
					for (const std::string &p : parts)
						if (v.starts_with(p) && !Contains(parts, v) &&
						    Candidate_Add(candidates, v, !ends_comma))
							remaining++;
				in_list = true;
				list_done = remaining == 0;
				if (!list_done && !ends_comma)
					Candidate_Add(candidates, ",", true);
			}
		}
		// After a comma the list is still open, so the next item is held back. An item with
		// several words offers them one by one, because its Text would join them into a single
		// candidate.
		if (command.Items.size() > n && !ends_comma) {
			Cli_Command_Item_Abstract_t *next = command.Items[n];
			if (auto *words_item = dynamic_cast<Cli_Command_Item_Words_t *>(next))
				for (const std::string &w : words_item->Words)
					Candidate_Add(candidates, w, true);
			else
				Candidate_Add(candidates, next->Text(), true);
		}
		complete = n == command.Items.size();
		return;
	}
	if (part && !last.empty()) {
		if (choice) {
			for (const std::string &w : choice->Words)
				if (w.starts_with(last))
					Candidate_Add(candidates, w, true);
		} else if (list) {
			// Only the last element is being completed. With Words lan1 and lan2, "lan1,la" offers
			// lan2 and skips lan1, which is already listed; Line_Complete then cuts back to the
			// comma and makes "lan1,lan2".
			const std::vector<std::string> parts = Cli_Comma_Split(last);
			if (parts.empty() || parts.back().empty() || list->Words.empty()) {
				in_list = list_done = true;
			} else {
				bool added = false;
				for (const std::string &w : list->Words)
					if (w.starts_with(parts.back()) && !Contains(parts, w))
						added = Candidate_Add(candidates, w, true) || added;
				in_list = true;
				list_done = !added;
			}
		} else {
			const std::string text = item->Text();
			if (text.starts_with(last))
				Candidate_Add(candidates, text, true);
		}
	}
	complete = false;
}

// Rewrites line and *length in place, then prints the prompt and the line again. Each command
// whose items accept the typed words adds to one shared candidate list, and the size and kind of
// that list decide between extending the line, listing choices or reporting an error.
void Cli_t::Line_Complete(char *line, int *length, Cli_Command_Tree_t &tree)
{
	std::vector<std::string> words;
	Words_Split(line, *length, words);
	const std::string original(line, static_cast<std::size_t>(*length));
	std::vector<std::string> candidates;

	const auto finish = [&](const std::string &text) {
		// A completion that would pass the line's room is refused: the line stays as it was.
		const std::string &kept = text.size() > static_cast<std::size_t>(Cli_Line_Max) ? original : text;
		// The whole buffer is cleared first, so a shorter result leaves no old bytes behind it.
		std::memset(line, 0, Cli_Line_Size);
		std::memcpy(line, kept.data(), kept.size());
		*length = static_cast<int>(kept.size());
		return std::string(kept);
	};

	if (words.empty()) {
		for (const Cli_Command_Abstract_t *command : tree.Commands)
			if (!command->Items.empty())
				Candidate_Add(candidates, command->Items.front()->Text(), true);
		if (candidates.empty())
			return;
		std::fputc('\n', Out);
		for (const std::string &c : candidates)
			std::fprintf(Out, " %s", c.c_str());
		Prompt_Print('\n');
		Print(line, *length);
		std::fflush(Out);
		return;
	}

	const std::size_t n = words.size();
	const std::string &last = words.back();
	const bool ends_comma = last.back() == ',';
	bool in_list = false, list_done = false, some_complete = false, prefix_used = false;
	int alive = 0;
	for (Cli_Command_Abstract_t *command : tree.Commands) {
		if (command->Items.size() < n)
			continue;
		bool before = true;
		// Every word before the last must match in full; only the last may be partial. Match also
		// stores the words in the items as it goes.
		for (std::size_t i = 0; before && i + 1 < n; i++)
			before = command->Items[i]->Match(words[i]);
		if (!before)
			continue;
		Cli_Command_Item_Abstract_t *item = command->Items[n - 1];
		bool complete = false;
		// A full match is tried before a prefix, so a finished word leads on to the next item
		// instead of being completed again.
		if (item->Match(last)) {
			Candidates_Collect(*command, words, candidates, complete, in_list, list_done);
			some_complete = some_complete || complete;
			alive++;
		} else if (item->Match_Prefix(last)) {
			Candidates_Collect(*command, words, candidates, complete, in_list, list_done);
			prefix_used = true;
			alive++;
		}
	}

	// Only a real word may be typed in for the user. A lone comma or a placeholder such as
	// "<1..10>" is listed instead.
	bool single = candidates.size() == 1 && !candidates[0].empty() && candidates[0] != "," &&
		      candidates[0][0] != '<';
	// With one candidate, the blank depends on how many commands still fit: "hel" fits "help" and
	// "help full" and becomes "help ", while a prefix that fits one command gets no blank.
	bool blank_after = single ? alive != 1 : true;
	bool blank_before;
	if (in_list) {
		blank_before = false;
		blank_after = list_done && !ends_comma && !prefix_used;
	} else {
		blank_before = prefix_used ? candidates.size() < 2 : true;
	}

	std::string text = original;
	if (some_complete) {
		candidates.push_back("<Enter>");
		single = false;
		const std::size_t non_blank = text.find_last_not_of(' ');
		// A blank after a trailing comma closes the list, so the remaining elements are dropped
		// and only "<Enter>" is left.
		if (!text.empty() && Ends_With_Blank(text) && non_blank != std::string::npos && text[non_blank] == ',')
			candidates = {"<Enter>"};
	}

	if (candidates.empty()) {
		std::fprintf(Out, "<Error>");
		Prompt_Print('\n');
		Print(line, *length);
		std::fflush(Out);
		return;
	}
	if (candidates.size() == 1 && candidates[0] == "<Enter>") {
		std::fprintf(Out, "\n<Enter>");
		Prompt_Print('\n');
		Print(line, *length);
		std::fflush(Out);
		return;
	}
	if (single) {
		// A prefix is replaced by the whole candidate, so the typed part goes first. After a full
		// match nothing is removed: "debug" gets a blank and then "cli".
		if (prefix_used && !text.empty()) {
			text.erase(text.find_last_not_of(' ') + 1);
			if (text.empty() || text.back() != ',')
				Partial_Word_Remove(text);
		}
		if (blank_before && !text.empty() && !Ends_With_Blank(text))
			text += ' ';
		text += candidates[0];
		if (blank_after)
			text += ' ';
		text = finish(text);
		Prompt_Print('\r');
		Print(text.data(), static_cast<int>(text.size()));
		std::fflush(Out);
		return;
	}

	const std::string common = Common_Prefix(candidates);
	// After a full match the blank must come before Partial_Word_Remove below, which would
	// otherwise cut off the finished word. With port and pool as next words, "show" becomes "show
	// " and then "show po".
	if (!prefix_used && blank_before && !text.empty() && !Ends_With_Blank(text))
		text += ' ';
	// A common part that starts with "<" belongs to placeholders or "<Enter>", which are shown but
	// not typed into the line.
	if (common.empty() || common[0] == '<') {
		if (blank_after && !text.empty() && !Ends_With_Blank(text))
			text += ' ';
	} else {
		Partial_Word_Remove(text);
		if (blank_before && !Ends_With_Blank(text))
			text += ' ';
		text += common;
	}
	text = finish(text);
	std::fputc('\n', Out);
	for (const std::string &c : candidates)
		std::fprintf(Out, " %s", c.c_str());
	Prompt_Print('\n');
	Print(text.data(), static_cast<int>(text.size()));
	std::fflush(Out);
}
