// The name entry that ends a course: a qualifying course total gets a name and
// its place in the ranking, which is then shown.
#pragma once

namespace korv {

struct Game;

void NameEntry(Game& g);

}  // namespace korv
