"""A small, slow, independent ristretto255 (RFC 9496) in Python integers.

Test oracle only: it is not constant time. Decoding, encoding and scalar
multiplication follow the RFC's formulas on affine Edwards coordinates.
"""

P = 2**255 - 19
L = 2**252 + 27742317777372353535851937790883648493
D = (-121665 * pow(121666, -1, P)) % P
SQRT_M1 = pow(2, (P - 1) // 4, P)


def _is_negative(x):
    return (x % P) & 1


def _abs(x):
    x %= P
    return (-x) % P if _is_negative(x) else x


def _sqrt_ratio_m1(u, v):
    u %= P
    v %= P
    r = (u * pow(v, 3, P)) * pow(u * pow(v, 7, P), (P - 5) // 8, P) % P
    check = v * r * r % P
    correct = check == u
    flipped = check == (-u) % P
    flipped_i = check == (-u * SQRT_M1) % P
    if flipped or flipped_i:
        r = r * SQRT_M1 % P
    return correct or flipped, _abs(r)


_, INVSQRT_A_MINUS_D = _sqrt_ratio_m1(1, (-1 - D) % P)


def _base_point():
    y = 4 * pow(5, -1, P) % P
    _, x = _sqrt_ratio_m1((y * y - 1) % P, (D * y * y + 1) % P)
    return (x, y)  # x is the non-negative root, as RFC 8032's base point


BASE = _base_point()
IDENTITY = (0, 1)


def add(p1, p2):
    (x1, y1), (x2, y2) = p1, p2
    k = D * x1 * x2 * y1 * y2 % P
    x3 = (x1 * y2 + y1 * x2) * pow(1 + k, -1, P) % P
    y3 = (y1 * y2 + x1 * x2) * pow(1 - k, -1, P) % P
    return (x3, y3)


def scalar_mult(k, point):
    result = IDENTITY
    addend = point
    while k:
        if k & 1:
            result = add(result, addend)
        addend = add(addend, addend)
        k >>= 1
    return result


def decode(data):
    """The point of a 32-byte encoding, or None when it is not canonical."""
    if len(data) != 32:
        return None
    s = int.from_bytes(data, "little")
    if s >= P or _is_negative(s):
        return None
    ss = s * s % P
    u1 = (1 - ss) % P
    u2 = (1 + ss) % P
    u2_sqr = u2 * u2 % P
    v = (-(D * u1 * u1) - u2_sqr) % P
    was_square, invsqrt = _sqrt_ratio_m1(1, v * u2_sqr)
    den_x = invsqrt * u2 % P
    den_y = invsqrt * den_x * v % P
    x = _abs(2 * s * den_x)
    y = u1 * den_y % P
    t = x * y % P
    if not was_square or _is_negative(t) or y == 0:
        return None
    return (x, y)


def encode(point):
    x0, y0 = point
    z0 = 1
    t0 = x0 * y0 % P
    u1 = (z0 + y0) * (z0 - y0) % P
    u2 = x0 * y0 % P
    _, invsqrt = _sqrt_ratio_m1(1, u1 * u2 * u2)
    den1 = invsqrt * u1 % P
    den2 = invsqrt * u2 % P
    z_inv = den1 * den2 * t0 % P
    if _is_negative(t0 * z_inv):
        x, y, den_inv = y0 * SQRT_M1 % P, x0 * SQRT_M1 % P, den1 * INVSQRT_A_MINUS_D % P
    else:
        x, y, den_inv = x0, y0, den2
    if _is_negative(x * z_inv):
        y = (-y) % P
    s = _abs(den_inv * (z0 - y))
    return s.to_bytes(32, "little")


def base_mult(k):
    return encode(scalar_mult(k % L, BASE))


# Encodings of 0*B, 1*B and 2*B from the RFC's test vectors; checked on import
# so that a slip in the formulas cannot pass unnoticed.
_KNOWN_MULTIPLES = [
    "0000000000000000000000000000000000000000000000000000000000000000",
    "e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76",
    "6a493210f7499cd17fecb510ae0cea23a110e8d5b901f8acadd3095c73a3b919",
]
for _k, _hex in enumerate(_KNOWN_MULTIPLES):
    assert base_mult(_k).hex() == _hex, f"ristretto255 oracle broken at {_k}*B"
    assert _k == 0 or encode(decode(bytes.fromhex(_hex))) == bytes.fromhex(_hex)
