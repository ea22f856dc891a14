#ifndef PARVEL_GATECLAUSES_H
#define PARVEL_GATECLAUSES_H

// The clauses that define each gate, shared by the clause back ends so that
// they encode every gate literal for literal alike. Each function hands its
// clauses, in order, to addClause(int* lits, int n), which may rewrite the
// entries it is given. Literals are signed variable numbers.

// x = s ? a : b. The third and fourth clauses are implied by the others;
// they help propagation.
template <class AddClause>
void muxClauses(AddClause&& addClause, int x, int s, int a, int b)
{
    int c[6][3] = {{-x, -s, a}, {-x, b, s}, {-x, b, a}, {x, -b, -a}, {x, s, -b}, {x, -s, -a}};
    for (int* clause : c)
        addClause(clause, 3);
}

template <class AddClause>
void xorClauses(AddClause&& addClause, int x, int a, int b)
{
    int c[4][3] = {{-x, -a, -b}, {-x, a, b}, {x, -a, b}, {x, a, -b}};
    for (int* clause : c)
        addClause(clause, 3);
}

template <class AddClause>
void orClauses(AddClause&& addClause, int x, int a, int b)
{
    int c1[] = {x, -a};
    int c2[] = {x, -b};
    int c3[] = {-x, a, b};
    addClause(c1, 2);
    addClause(c2, 2);
    addClause(c3, 3);
}

template <class AddClause>
void andClauses(AddClause&& addClause, int x, int a, int b)
{
    int c1[] = {-x, a};
    int c2[] = {-x, b};
    int c3[] = {x, -a, -b};
    addClause(c1, 2);
    addClause(c2, 2);
    addClause(c3, 3);
}

template <class AddClause>
void copyClauses(AddClause&& addClause, int x, int a)
{
    int c1[] = {-x, a};
    int c2[] = {x, -a};
    addClause(c1, 2);
    addClause(c2, 2);
}

// lits[0] = lits[1] or ... or lits[n]. The long clause is sent in the
// caller's array itself, with lits[0] negated in place.
template <class AddClause>
void bigOrClauses(AddClause&& addClause, int* lits, int n)
{
    const int x = lits[0];
    for (int i = 1; i <= n; ++i) {
        int c[] = {x, -lits[i]};
        addClause(c, 2);
    }
    lits[0] = -x;
    addClause(lits, n + 1);
}

#endif
