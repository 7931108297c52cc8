#ifndef ULKCATEGORY_P_H
#define ULKCATEGORY_P_H

// Forgets every category; the next use starts an empty registry.
void ulkDiscardCategories();

#endif
